// Ctl: the buttons a program makes at run time, named by the caller's 40-byte record.
#include <cstring>
#include <string>

#include "penlib/core/ops.h"
#include "penlib/ui/controls.h"
#include "penlib/ui/runtime.h"

namespace penlib {
namespace {

RuntimeControl* FindControl(const void* record, uint16_t* handleOut = nullptr) {
  if (!record) return nullptr;
  ControlRecordBytes bytes;
  std::memcpy(&bytes, record, sizeof bytes);
  if (bytes.magic != kControlMagic) return nullptr;
  auto it = Rt().controls.find(bytes.handle);
  if (it == Rt().controls.end()) return nullptr;
  if (handleOut) *handleOut = bytes.handle;
  return &it->second;
}

FormControl AsFormControl(const RuntimeControl& ctl) {
  FormControl f;
  f.id = ctl.id;
  f.bounds = ctl.bounds;
  f.drawn = 1;
  f.caption = ctl.label;
  return f;
}

}  // namespace

// CtlNewButton(record, id, 0, 1, 5, 1, 0, 0, 0, bounds, label, length): makes a push button
// and writes its mark, handle, id and bounds into the caller's 40-byte record (a record that
// names a live button is reused). The seven constants are not used. A missing record or
// bounds: nothing.
void handler::CtlNewButton(const Args<Op::CtlNewButton>& call) {
  void* record = call.Get<"record">();
  const Rect* bounds = call.Get<"bounds">();
  const char* label = call.Get<"label">();
  if (!record || !bounds) return;
  Runtime& rt = Rt();
  uint16_t handle = 0;
  RuntimeControl* ctl = FindControl(record, &handle);
  if (!ctl) {
    while (rt.nextControl == 0 || rt.controls.count(rt.nextControl)) ++rt.nextControl;
    handle = rt.nextControl++;
    ctl = &rt.controls[handle];
  }
  ctl->id = call.Get<"id">();
  ctl->bounds = *bounds;
  ctl->label = label ? std::string(label, call.Get<"labelLength">()) : std::string();
  ctl->owner = 0;
  ControlRecordBytes bytes{};
  bytes.magic = kControlMagic;
  bytes.handle = handle;
  bytes.id = ctl->id;
  bytes.bounds = ctl->bounds;
  std::memcpy(record, &bytes, sizeof bytes);
}

// CtlDrawControl(record, 0): draws the button in the draw window and binds it to that window.
// An unknown record: nothing.
void handler::CtlDrawControl(const Args<Op::CtlDrawControl>& call) {
  RuntimeControl* ctl = FindControl(call.Get<"record">());
  if (!ctl) return;
  ctl->owner = Rt().drawWindow;
  DrawFormControl(DrawCanvas(), AsFormControl(*ctl), false);
}

// CtlHandleEvent(record, event, status) -> 1 for a pen-down inside the button of an enabled
// window (tracked to the pen-up; a pen-up inside queues type 9 with the button's id), else 0.
// Status 0, or 0x0106 for an unknown record or a missing event.
uint8_t handler::CtlHandleEvent(const Args<Op::CtlHandleEvent>& call) {
  RuntimeControl* ctl = FindControl(call.Get<"record">());
  const EventRecord* ev = call.Get<"event">();
  uint16_t* status = call.Status();
  if (!ctl || !ev) {
    SetStatus(status, kErrBadHandle);
    return 0;
  }
  SetStatus(status, kOk);
  Window* owner = FindWindow(ctl->owner ? ctl->owner : Rt().drawWindow);
  if (ev->eType != kPenDownEvent || !owner || !owner->enabled) return 0;
  Canvas c = WindowCanvas(*owner);
  FormControl shape = AsFormControl(*ctl);
  // A coarse pointer's pen presses the button from up to its reach beside it.
  const int reach = Rt().penReach;
  auto inside = [&](Point p) {
    Point w = ToWindow(*owner, p);
    return WithinReach(shape.bounds, w.x, w.y, reach);
  };
  Point down{ev->ePenX, ev->ePenY};
  if (!inside(down)) return 0;
  if (TrackPen(down, inside, [&](bool) { PushButtonFeedback(c, shape); })) {
    EventRecord sel = MakeEvent(kControlSelectedEvent);
    sel.eData = shape.id;
    PostEvent(sel);
  }
  return 1;
}

}  // namespace penlib
