// The event queue and the pen and key input.
//
// EvtGetEvent hands out queued events first (the library's own: controls selected, forms
// deactivated, and input that arrived while the pen was being tracked), then waits for the
// backend's next input. The queue is bounded: when it is full, pen moves go first, then pen-downs
// and keys; pen-ups and the library's own events are always kept.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "penlib/core/library.h"
#include "penlib/ui/handwriting.h"
#include "penlib/ui/runtime.h"

namespace penlib {

EventRecord MakeEvent(uint16_t type) {
  EventRecord ev{};
  ev.eType = type;
  Runtime& rt = Rt();
  if (rt.backend) ev.eTime = rt.backend->NowMs() - rt.openedAt;
  return ev;
}

namespace {

bool Droppable(const EventRecord& ev, int pass) {
  if (pass == 0) return ev.eType == kPenMoveEvent;
  return ev.eType == kNilEvent || ev.eType == kPenDownEvent || ev.eType == kKeyDownEvent ||
         ev.eType == kPenMoveEvent;
}

// Turns one backend input into an event in screen coordinates.
EventRecord FromInput(const InputEvent& in) {
  Runtime& rt = Rt();
  EventRecord ev = MakeEvent(kNilEvent);
  switch (in.type) {
    case InputEvent::Type::kPenDown:
    case InputEvent::Type::kPenMove:
    case InputEvent::Type::kPenUp:
    case InputEvent::Type::kPenCancel: {
      // A cancelled stroke ends as a pen-up; the run-time state says it was cancelled, for the
      // control or field that follows the stroke (the pen-up is handled as it arrives).
      ev.eType = in.type == InputEvent::Type::kPenDown   ? kPenDownEvent
                 : in.type == InputEvent::Type::kPenMove ? kPenMoveEvent
                                                         : kPenUpEvent;
      if (in.type == InputEvent::Type::kPenDown) {
        rt.penReach = std::max(0, in.reach);
        rt.penCancelled = false;
      }
      if (ev.eType == kPenUpEvent) rt.penCancelled = in.type == InputEvent::Type::kPenCancel;
      int px = std::clamp(in.x, 0, kPanelPixelsWide - 1);
      int py = std::clamp(in.y, 0, kPanelPixelsHigh - 1);
      Point s = PanelToScreen(rt.penOrientation, {px, py});
      ev.ePenX = static_cast<int16_t>(s.x);
      ev.ePenY = static_cast<int16_t>(s.y);
      break;
    }
    case InputEvent::Type::kKey:
      ev.eType = kKeyDownEvent;
      ev.eKey = static_cast<uint16_t>(in.key);
      break;
    default:
      break;
  }
  return ev;
}

// Waits for the backend's next input; false when there is none to wait for. While a
// hand-written entry waits for the pen's pause, the wait lasts at most until the entry is due;
// then the entry is read and shown, and the wait goes on (no event comes of it).
bool WaitForInput(EventRecord& ev) {
  Runtime& rt = Rt();
  if (!rt.backend) return false;
  for (;;) {
    PresentIfChanged();
    int timeout = HandwritingTimeout();
    if (timeout == 0) {
      FinishPendingEntry();
      continue;
    }
    InputEvent in;
    if (rt.backend->WaitInput(in, timeout)) {
      ev = FromInput(in);
      HandwritingSeeInput(ev);
      return true;
    }
    if (timeout < 0) return false;
    FinishPendingEntry();
  }
}

// The pen's trail while inking is on: a stroke that reaches the program (one that no control
// or field took) is drawn as it goes, and taken away again when the pen goes up.
struct Trail {
  bool down = false;
  Point last;
  InkOverlay ink;
};

Trail& CurrentTrail() {
  return Library().Part<Trail>();
}

void FollowTrail(const EventRecord& ev) {
  Runtime& rt = Rt();
  Trail& t = CurrentTrail();
  Point p{ev.ePenX, ev.ePenY};
  switch (ev.eType) {
    case kPenDownEvent:
      t.down = true;
      t.last = p;
      break;
    case kPenMoveEvent:
      if (t.down && rt.inking) {
        ForEachLinePoint(t.last, p, [&](int x, int y) { OverlayInk(t.ink, Point{x, y}); });
      }
      t.last = p;
      break;
    case kPenUpEvent:
      TakeBackInk(t.ink);
      t = Trail{};
      break;
    default:
      break;
  }
}

}  // namespace

EventRecord NextEvent() {
  Runtime& rt = Rt();
  EventRecord ev = MakeEvent(kNilEvent);
  if (!rt.queue.empty()) {
    ev = rt.queue.front();
    rt.queue.pop_front();
  } else if (WaitForInput(ev)) {
    FollowTrail(ev);
  }
  return ev;
}

void PostEvent(const EventRecord& event) {
  auto& q = Rt().queue;
  if (q.size() >= kEventQueueCapacity) {
    bool made = false;
    for (int pass = 0; pass < 2 && !made; ++pass) {
      auto it = std::find_if(q.begin(), q.end(),
                             [pass](const EventRecord& e) { return Droppable(e, pass); });
      if (it != q.end()) {
        q.erase(it);
        made = true;
      }
    }
    if (!made && Droppable(event, 1)) return;
  }
  q.push_back(event);
}

void PresentIfChanged() {
  Runtime& rt = Rt();
  if (!rt.backend || rt.changed.Empty()) return;
  // The panel goes as it is, with what changed (the whole of it after LibOpen), never more
  // than the panel.
  PanelRect changed = rt.changed;
  rt.changed = PanelRect{};
  changed.x0 = std::max(changed.x0, 0);
  changed.y0 = std::max(changed.y0, 0);
  changed.x1 = std::min(changed.x1, kPanelPixelsWide);
  changed.y1 = std::min(changed.y1, kPanelPixelsHigh);
  if (changed.Empty()) return;
  rt.backend->Present(rt.panel.data(), changed);
}

bool NextTrackingEvent(EventRecord& event) {
  auto& q = Rt().queue;
  auto it = std::find_if(q.begin(), q.end(), [](const EventRecord& e) {
    return e.eType == kPenMoveEvent || e.eType == kPenUpEvent;
  });
  if (it != q.end()) {
    event = *it;
    q.erase(it);
    return true;
  }
  EventRecord ev;
  while (WaitForInput(ev)) {
    if (ev.eType == kPenMoveEvent || ev.eType == kPenUpEvent) {
      if (ev.eType == kPenUpEvent) FollowTrail(ev);
      event = ev;
      return true;
    }
    PostEvent(ev);
  }
  return false;
}

void ForgetPenTrail() {
  CurrentTrail() = Trail{};
}

}  // namespace penlib
