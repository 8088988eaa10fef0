// Win: windows made and deleted, the draw, active and display windows, enabling, bounds and
// frames, erasing, saved screen areas, characters drawn, and the display's orientation.
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

#include "penlib/core/ops.h"
#include "penlib/ui/runtime.h"

namespace penlib {

// WinCreateWindow(bounds, style, enabled, 0, 0, 0, 0, status) -> window handle. Bit 0 of the
// style asks for a frame; enabled 0 makes the window disabled. Nothing is drawn. Handle 0 with
// status 0x0109 for a missing rectangle or one without area.
uint16_t handler::WinCreateWindow(const Args<Op::WinCreateWindow>& call) {
  const Rect* bounds = call.Get<"bounds">();
  uint16_t* status = call.Status();
  if (!bounds || bounds->width <= 0 || bounds->height <= 0) {
    SetStatus(status, kErrBadArgument);
    return 0;
  }
  auto w = std::make_unique<Window>();
  w->bounds = *bounds;
  w->framed = (call.Get<"style">() & ops::kWindowStyleFramed) != 0;
  w->enabled = call.Get<"enabled">() != ops::kWindowDisabled;
  uint16_t handle = AddWindow(std::move(w));
  SetStatus(status, kOk);
  return handle;
}

// WinDeleteWindow(window, 0, status): forgets a window made by WinCreateWindow and the buttons
// bound to it; the display window takes its place as draw or active window. Nothing is drawn.
// Status 0x0106 for a form, the display window or an unknown handle.
void handler::WinDeleteWindow(const Args<Op::WinDeleteWindow>& call) {
  uint16_t handle = call.Get<"window">();
  uint16_t* status = call.Status();
  Runtime& rt = Rt();
  Window* w = FindWindow(handle);
  if (!w || w->form || handle == rt.displayWindow) {
    SetStatus(status, kErrBadHandle);
    return;
  }
  for (auto it = rt.controls.begin(); it != rt.controls.end();) {
    it = it->second.owner == handle ? rt.controls.erase(it) : std::next(it);
  }
  if (rt.drawWindow == handle) rt.drawWindow = rt.displayWindow;
  if (rt.activeWindow == handle) rt.activeWindow = rt.displayWindow;
  RemoveWindow(handle);
  SetStatus(status, kOk);
}

// WinSetDrawWindow(window): where drawing lands from now on. An unknown window: nothing.
void handler::WinSetDrawWindow(const Args<Op::WinSetDrawWindow>& call) {
  if (FindWindow(call.Get<"window">())) Rt().drawWindow = call.Get<"window">();
}

// WinSetActiveWindow(window): the active window; no event is queued. An unknown window:
// nothing.
void handler::WinSetActiveWindow(const Args<Op::WinSetActiveWindow>& call) {
  if (FindWindow(call.Get<"window">())) Rt().activeWindow = call.Get<"window">();
}

// WinGetDrawWindow() -> the draw window.
uint16_t handler::WinGetDrawWindow(const Args<Op::WinGetDrawWindow>&) {
  return Rt().drawWindow;
}

// WinGetActiveWindow() -> the active window.
uint16_t handler::WinGetActiveWindow(const Args<Op::WinGetActiveWindow>&) {
  return Rt().activeWindow;
}

// WinGetDisplayWindow() -> the display window, made by LibOpen.
uint16_t handler::WinGetDisplayWindow(const Args<Op::WinGetDisplayWindow>&) {
  return Rt().displayWindow;
}

// WinEnableWindow(window): the window takes the pen again. An unknown window: nothing.
void handler::WinEnableWindow(const Args<Op::WinEnableWindow>& call) {
  if (Window* w = FindWindow(call.Get<"window">())) w->enabled = true;
}

// WinDisableWindow(window): the window takes no pen (its form's controls and fields, buttons
// drawn in it). An unknown window: nothing.
void handler::WinDisableWindow(const Args<Op::WinDisableWindow>& call) {
  if (Window* w = FindWindow(call.Get<"window">())) w->enabled = false;
}

// WinGetWindowBounds(window, &rect): the window's bounds in screen coordinates (a form's
// resolved ones). An unknown window: the rectangle is left alone.
void handler::WinGetWindowBounds(const Args<Op::WinGetWindowBounds>& call) {
  Window* w = FindWindow(call.Get<"window">());
  Rect* out = call.Get<"bounds">();
  if (w && out) *out = BoundsOf(*w);
}

// The frame lies inside the window's bounds (its outermost two pixels), so saving the bounds
// saves the frame too.
namespace {
constexpr int kWindowFrameThickness = 2;
}  // namespace

// WinDrawWindowFrame(): the draw window's frame, its outermost two pixels all round.
void handler::WinDrawWindowFrame(const Args<Op::WinDrawWindowFrame>&) {
  Window* w = FindWindow(Rt().drawWindow);
  if (!w) return;
  FrameRect(WindowCanvas(*w), 0, 0, BoundsOf(*w).width, BoundsOf(*w).height, kWindowFrameThickness);
}

// WinEraseRectangle(rect, 0): paints the rectangle white in the draw window; the word is not
// used. A missing rectangle: nothing.
void handler::WinEraseRectangle(const Args<Op::WinEraseRectangle>& call) {
  const Rect* r = call.Get<"area">();
  if (r) FillRect(DrawCanvas(), r->left, r->top, r->width, r->height, false);
}

// WinSaveBits(rect, status) -> handle of a copy of the rectangle (draw-window coordinates, off
// screen read as white). Handle 0 with status 0x0109 for a rectangle without area, 0x0108 when
// the copies would pass eight panels' worth of pixels.
uint16_t handler::WinSaveBits(const Args<Op::WinSaveBits>& call) {
  const Rect* r = call.Get<"area">();
  uint16_t* status = call.Status();
  Runtime& rt = Rt();
  if (!r || r->width <= 0 || r->height <= 0) {
    SetStatus(status, kErrBadArgument);
    return 0;
  }
  size_t pixels = static_cast<size_t>(r->width) * r->height;
  if (rt.savedPixels + pixels > kSavedBitsLimit) {
    SetStatus(status, kErrNoMemory);
    return 0;
  }
  SavedBits bits = SaveRect(DrawCanvas(), r->left, r->top, r->width, r->height);
  while (rt.nextSaved == 0 || rt.saved.count(rt.nextSaved)) ++rt.nextSaved;
  uint16_t handle = rt.nextSaved++;
  rt.saved[handle] = std::move(bits);
  rt.savedPixels += pixels;
  SetStatus(status, kOk);
  return handle;
}

// WinRestoreBits(saved, left, top, status): puts the copy back with its top-left corner at
// left, top of the draw window and frees it. Status 0x0106 for an unknown handle.
void handler::WinRestoreBits(const Args<Op::WinRestoreBits>& call) {
  int left = call.Get<"left">(), top = call.Get<"top">();
  uint16_t* status = call.Status();
  Runtime& rt = Rt();
  auto it = rt.saved.find(call.Get<"saved">());
  if (it == rt.saved.end()) {
    SetStatus(status, kErrBadHandle);
    return;
  }
  const SavedBits& bits = it->second;
  RestoreRect(DrawCanvas(), bits, left, top);
  rt.savedPixels -= static_cast<size_t>(bits.width) * static_cast<size_t>(bits.height);
  rt.saved.erase(it);
  SetStatus(status, kOk);
}

// WinDrawChars(text, length, x, y): the characters in the current font at x, y of the draw
// window, every cell painted whole.
void handler::WinDrawChars(const Args<Op::WinDrawChars>& call) {
  DrawText(DrawCanvas(), Rt().font, call.Get<"text">(), call.Get<"length">(), call.Get<"x">(),
           call.Get<"y">());
}

// WinSetOrientation(o): how drawing maps to the panel (0 landscape, 1 portrait, 2 turned over);
// the display window takes the new screen size, the panel's pixels stay. Above 2: nothing.
void handler::WinSetOrientation(const Args<Op::WinSetOrientation>& call) {
  uint8_t o = call.Get<"orientation">();
  Runtime& rt = Rt();
  if (!ValidOrientation(o)) return;
  rt.displayOrientation = o;
  if (Window* d = FindWindow(rt.displayWindow)) {
    d->bounds =
        Rect{0, 0, static_cast<int16_t>(ScreenWidth(o)), static_cast<int16_t>(ScreenHeight(o))};
  }
  if (rt.backend) rt.backend->OrientationSet(o);
}

// WinGetOrientation() -> the display's orientation.
uint8_t handler::WinGetOrientation(const Args<Op::WinGetOrientation>&) {
  return Rt().displayOrientation;
}

}  // namespace penlib
