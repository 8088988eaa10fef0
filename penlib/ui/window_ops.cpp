// Win, Rct, Fnt and Pen: windows, saved screen areas, rectangles, text, fonts, orientation and
// the pen's switches.
#include <algorithm>
#include <cstring>

#include "formats/resource_format.h"
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/runtime.h"

namespace penlib {
namespace {

// WinCreateWindow(bounds, style, enabled, 0, 0, 0, 0, status) -> window handle. Bit 0 of the
// style asks for a frame; enabled 0 makes the window disabled. Nothing is drawn. Handle 0 with
// status 0x0109 for a missing rectangle or one without area.
machine::FarResult WinCreateWindow(const Call& call) {
  const Rect* bounds = call.As<Rect>(0);
  uint16_t style = call.Word(1);
  uint16_t enabled = call.Word(2);
  auto* status = call.As<uint16_t>(7);
  if (!bounds || bounds->width <= 0 || bounds->height <= 0) {
    SetStatus(status, kErrBadArgument);
    return WordResult(0);
  }
  auto w = std::make_unique<Window>();
  w->bounds = *bounds;
  w->framed = (style & ops::kWindowStyleFramed) != 0;
  w->enabled = enabled != 0;
  uint16_t handle = AddWindow(std::move(w));
  SetStatus(status, kOk);
  return WordResult(handle);
}

// WinDeleteWindow(window, 0, status): forgets a window made by WinCreateWindow and the buttons
// bound to it; the display window takes its place as draw or active window. Nothing is drawn.
// Status 0x0106 for a form, the display window or an unknown handle.
machine::FarResult WinDeleteWindow(const Call& call) {
  uint16_t handle = call.Word(0);
  auto* status = call.As<uint16_t>(2);
  Runtime& rt = Rt();
  Window* w = FindWindow(handle);
  if (!w || w->form || handle == rt.displayWindow) {
    SetStatus(status, kErrBadHandle);
    return NoResult();
  }
  for (auto it = rt.controls.begin(); it != rt.controls.end();) {
    it = it->second.owner == handle ? rt.controls.erase(it) : std::next(it);
  }
  if (rt.drawWindow == handle) rt.drawWindow = rt.displayWindow;
  if (rt.activeWindow == handle) rt.activeWindow = rt.displayWindow;
  RemoveWindow(handle);
  SetStatus(status, kOk);
  return NoResult();
}

// WinSetDrawWindow(window): where drawing lands from now on. An unknown window: nothing.
machine::FarResult WinSetDrawWindow(const Call& call) {
  if (FindWindow(call.Word(0))) Rt().drawWindow = call.Word(0);
  return NoResult();
}

// WinSetActiveWindow(window): the active window; no event is queued. An unknown window:
// nothing.
machine::FarResult WinSetActiveWindow(const Call& call) {
  if (FindWindow(call.Word(0))) Rt().activeWindow = call.Word(0);
  return NoResult();
}

// WinGetDrawWindow() -> the draw window.
machine::FarResult WinGetDrawWindow(const Call&) {
  return WordResult(Rt().drawWindow);
}

// WinGetActiveWindow() -> the active window.
machine::FarResult WinGetActiveWindow(const Call&) {
  return WordResult(Rt().activeWindow);
}

// WinGetDisplayWindow() -> the display window, made by LibOpen.
machine::FarResult WinGetDisplayWindow(const Call&) {
  return WordResult(Rt().displayWindow);
}

// WinEnableWindow(window): the window takes the pen again. An unknown window: nothing.
machine::FarResult WinEnableWindow(const Call& call) {
  if (Window* w = FindWindow(call.Word(0))) w->enabled = true;
  return NoResult();
}

// WinDisableWindow(window): the window takes no pen (its form's controls and fields, buttons
// drawn in it). An unknown window: nothing.
machine::FarResult WinDisableWindow(const Call& call) {
  if (Window* w = FindWindow(call.Word(0))) w->enabled = false;
  return NoResult();
}

// WinGetWindowBounds(window, &rect): the window's bounds in screen coordinates (a form's
// resolved ones). An unknown window: the rectangle is left alone.
machine::FarResult WinGetWindowBounds(const Call& call) {
  Window* w = FindWindow(call.Word(0));
  Rect* out = call.As<Rect>(1);
  if (w && out) *out = BoundsOf(*w);
  return NoResult();
}

// The frame lies inside the window's bounds (its outermost two pixels), so saving the bounds
// saves the frame too.
constexpr int kWindowFrameThickness = 2;

// WinDrawWindowFrame(): the draw window's frame, its outermost two pixels all round.
machine::FarResult WinDrawWindowFrame(const Call&) {
  Window* w = FindWindow(Rt().drawWindow);
  if (!w) return NoResult();
  Canvas c = WindowCanvas(*w);
  FrameRect(c, 0, 0, BoundsOf(*w).width, BoundsOf(*w).height, kWindowFrameThickness);
  return NoResult();
}

// WinEraseRectangle(rect, 0): paints the rectangle white in the draw window; the word is not
// used. A missing rectangle: nothing.
machine::FarResult WinEraseRectangle(const Call& call) {
  const Rect* r = call.As<Rect>(0);
  if (r) FillRect(DrawCanvas(), r->left, r->top, r->width, r->height, false);
  return NoResult();
}

// WinSaveBits(rect, status) -> handle of a copy of the rectangle (draw-window coordinates, off
// screen read as white). Handle 0 with status 0x0109 for a rectangle without area, 0x0108 when
// the copies would pass eight panels' worth of pixels.
machine::FarResult WinSaveBits(const Call& call) {
  const Rect* r = call.As<Rect>(0);
  auto* status = call.As<uint16_t>(1);
  Runtime& rt = Rt();
  if (!r || r->width <= 0 || r->height <= 0) {
    SetStatus(status, kErrBadArgument);
    return WordResult(0);
  }
  size_t pixels = static_cast<size_t>(r->width) * r->height;
  if (rt.savedPixels + pixels > kSavedBitsLimit) {
    SetStatus(status, kErrNoMemory);
    return WordResult(0);
  }
  SavedBits bits;
  bits.width = r->width;
  bits.height = r->height;
  bits.pixels.resize(pixels);
  Canvas c = DrawCanvas();
  for (int y = 0; y < bits.height; ++y) {
    ReadRow(c, r->left, r->top + y, bits.width,
            bits.pixels.data() + static_cast<size_t>(y) * bits.width);
  }
  while (rt.nextSaved == 0 || rt.saved.count(rt.nextSaved)) ++rt.nextSaved;
  uint16_t handle = rt.nextSaved++;
  rt.saved[handle] = std::move(bits);
  rt.savedPixels += pixels;
  SetStatus(status, kOk);
  return WordResult(handle);
}

// WinRestoreBits(saved, left, top, status): puts the copy back with its top-left corner at
// left, top of the draw window and frees it. Status 0x0106 for an unknown handle.
machine::FarResult WinRestoreBits(const Call& call) {
  uint16_t handle = call.Word(0);
  int left = call.Signed(1), top = call.Signed(2);
  auto* status = call.As<uint16_t>(3);
  Runtime& rt = Rt();
  auto it = rt.saved.find(handle);
  if (it == rt.saved.end()) {
    SetStatus(status, kErrBadHandle);
    return NoResult();
  }
  const SavedBits& bits = it->second;
  Canvas c = DrawCanvas();
  for (int y = 0; y < bits.height; ++y) {
    WriteRow(c, left, top + y, bits.width,
             bits.pixels.data() + static_cast<size_t>(y) * bits.width);
  }
  rt.savedPixels -= bits.pixels.size();
  rt.saved.erase(it);
  SetStatus(status, kOk);
  return NoResult();
}

// RctSetRectangle(&rect, left, top, width, height): fills the rectangle.
machine::FarResult RctSetRectangle(const Call& call) {
  if (Rect* r = call.As<Rect>(0)) {
    *r = Rect{call.Signed(1), call.Signed(2), call.Signed(3), call.Signed(4)};
  }
  return NoResult();
}

// --- Text and fonts ---------------------------------------------------------------------------

// WinDrawChars(text, length, x, y): the characters in the current font at x, y of the draw
// window, every cell painted whole.
machine::FarResult WinDrawChars(const Call& call) {
  const char* text = call.As<const char>(0);
  uint16_t length = call.Word(1);
  DrawText(DrawCanvas(), Rt().font, text, length, call.Signed(2), call.Signed(3));
  return NoResult();
}

// FntSetFont(font) -> the font current before. Selects a font by the address of its bytes; an
// address whose bytes are no readable font (or null) leaves the current font as it is.
machine::FarResult FntSetFont(const Call& call) {
  Runtime& rt = Rt();
  const uint8_t* previous = rt.fontData;
  const auto* data = call.As<const uint8_t>(0);
  if (!data) return PointerResult(previous);
  auto known = rt.fonts.find(data);
  if (known == rt.fonts.end()) {
    FontFace face;
    // A resource copy is read no further than the resource; memory the library did not hand
    // out is taken at the font's own size word.
    size_t size = 0;
    if (data == SystemFontData()) {
      size = SystemFontSize();
    } else if (!rsc::ResourceCopyExtent(data, &size)) {
      size = rscfmt::GetU32(data + offsetof(rscfmt::FontHeader, size));
    }
    if (!ParseFont(data, size, face, nullptr)) return PointerResult(previous);
    known = rt.fonts.emplace(data, face).first;
  }
  rt.fontData = data;
  rt.font = known->second;
  return PointerResult(previous);
}

// FntLineHeight() -> the current font's pixel height.
machine::FarResult FntLineHeight(const Call&) {
  return WordResult(static_cast<uint16_t>(Rt().font.pixelHeight));
}

// FntCharWidth() -> the current font's widest character (the cell of a fixed-pitch font).
machine::FarResult FntCharWidth(const Call&) {
  return WordResult(static_cast<uint16_t>(Rt().font.maxWidth));
}

// --- Orientation and pen ----------------------------------------------------------------------

// WinSetOrientation(o): how drawing maps to the panel (0 landscape, 1 portrait, 2 turned over);
// the display window takes the new screen size, the panel's pixels stay. Above 2: nothing.
machine::FarResult WinSetOrientation(const Call& call) {
  uint8_t o = call.Byte(0);
  Runtime& rt = Rt();
  if (!ValidOrientation(o)) return NoResult();
  rt.displayOrientation = o;
  if (Window* d = FindWindow(rt.displayWindow)) {
    d->bounds =
        Rect{0, 0, static_cast<int16_t>(ScreenWidth(o)), static_cast<int16_t>(ScreenHeight(o))};
  }
  return NoResult();
}

// WinGetOrientation() -> the display's orientation.
machine::FarResult WinGetOrientation(const Call&) {
  return WordResult(Rt().displayOrientation);
}

// PenSetOrientation(o): how digitiser points map back to the screen. Above 2: nothing.
machine::FarResult PenSetOrientation(const Call& call) {
  if (ValidOrientation(call.Byte(0))) Rt().penOrientation = call.Byte(0);
  return NoResult();
}

// PenSetInking(on): the library's echo of the pen, 1 for any nonzero byte.
machine::FarResult PenSetInking(const Call& call) {
  Rt().inking = call.Byte(0) ? 1 : 0;
  return NoResult();
}

// PenGetInking() -> the inking switch, 1 after LibOpen.
machine::FarResult PenGetInking(const Call&) {
  return WordResult(Rt().inking);
}

}  // namespace

void RegisterWindowOps() {
  RegisterOp(Op::WinCreateWindow, WinCreateWindow);
  RegisterOp(Op::WinDeleteWindow, WinDeleteWindow);
  RegisterOp(Op::WinSetOrientation, WinSetOrientation);
  RegisterOp(Op::WinSetDrawWindow, WinSetDrawWindow);
  RegisterOp(Op::WinSetActiveWindow, WinSetActiveWindow);
  RegisterOp(Op::WinGetDrawWindow, WinGetDrawWindow);
  RegisterOp(Op::WinGetActiveWindow, WinGetActiveWindow);
  RegisterOp(Op::WinGetDisplayWindow, WinGetDisplayWindow);
  RegisterOp(Op::WinEnableWindow, WinEnableWindow);
  RegisterOp(Op::WinDisableWindow, WinDisableWindow);
  RegisterOp(Op::WinGetWindowBounds, WinGetWindowBounds);
  RegisterOp(Op::WinDrawWindowFrame, WinDrawWindowFrame);
  RegisterOp(Op::WinSaveBits, WinSaveBits);
  RegisterOp(Op::WinRestoreBits, WinRestoreBits);
  RegisterOp(Op::WinEraseRectangle, WinEraseRectangle);
  RegisterOp(Op::RctSetRectangle, RctSetRectangle);
  RegisterOp(Op::FntSetFont, FntSetFont);
  RegisterOp(Op::FntLineHeight, FntLineHeight);
  RegisterOp(Op::FntCharWidth, FntCharWidth);
  RegisterOp(Op::WinDrawChars, WinDrawChars);
  RegisterOp(Op::WinGetOrientation, WinGetOrientation);
  RegisterOp(Op::PenSetOrientation, PenSetOrientation);
  RegisterOp(Op::PenSetInking, PenSetInking);
  RegisterOp(Op::PenGetInking, PenGetInking);
}

}  // namespace penlib
