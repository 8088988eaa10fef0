// How controls look (controls.h): drawn at rest and inverted while the pen is inside.
#include "penlib/ui/controls.h"

#include <algorithm>

#include "formats/resource_format.h"

namespace penlib {
namespace {

constexpr int kBoxOffset = 2;
constexpr int kBoxSize = 12;
constexpr int kCheckTextOffset = 24;

void DrawTick(const Canvas& c, int bx, int by) {
  // Two pixels thick: down from (2, 5) to (4, 8), then up to (9, 2) of the box.
  for (int t = 0; t < 2; ++t) {
    DrawLine(c, bx + 2, by + 5 + t, bx + 4, by + 7 + t);
    DrawLine(c, bx + 4, by + 7 + t, bx + 9, by + 2 + t);
  }
}

void CheckBoxFeedback(const Canvas& c, const FormControl& ctl) {
  InvertRect(c, ctl.bounds.left + kBoxOffset, ctl.bounds.top + kBoxOffset, kBoxSize, kBoxSize);
}

}  // namespace

void DrawCheckBox(const Canvas& c, const FormControl& ctl) {
  int bx = ctl.bounds.left + kBoxOffset, by = ctl.bounds.top + kBoxOffset;
  FillRect(c, bx, by, kBoxSize, kBoxSize, false);
  FrameRect(c, bx, by, kBoxSize, kBoxSize, 1);
  if (ctl.value == 1) DrawTick(c, bx, by);
}

void DrawCheckBoxTick(const Canvas& c, const FormControl& ctl) {
  DrawTick(c, ctl.bounds.left + kBoxOffset, ctl.bounds.top + kBoxOffset);
}

Rect ControlExtent(const FormControl& ctl) {
  const Rect& b = ctl.bounds;
  if (!IsCheckBox(ctl) && !ctl.drawn) return Rect{};
  const FontFace& face = Rt().systemFont;
  auto rect = [](int l, int t, int w, int h) {
    return Rect{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(w),
                static_cast<int16_t>(h)};
  };
  auto unite = [&](Rect a, Rect r) {
    if (r.width <= 0 || r.height <= 0) return a;
    if (a.width <= 0 || a.height <= 0) return r;
    const int l = std::min(a.left, r.left), t = std::min(a.top, r.top);
    const int right = std::max(a.left + a.width, r.left + r.width);
    const int bottom = std::max(a.top + a.height, r.top + r.height);
    return rect(l, t, right - l, bottom - t);
  };
  const int textWidth = TextWidth(face, ctl.caption.data(), ctl.caption.size());
  if (IsCheckBox(ctl)) {
    return unite(rect(b.left + kBoxOffset, b.top + kBoxOffset, kBoxSize, kBoxSize),
                 rect(b.left + kCheckTextOffset, b.top, textWidth, face.pixelHeight));
  }
  const int captionWidth = static_cast<int>(ctl.caption.size()) * face.maxWidth;
  return unite(b, rect(b.left + (b.width - captionWidth) / 2,
                       b.top + (b.height - face.pixelHeight) / 2, textWidth, face.pixelHeight));
}

void PushButtonFeedback(const Canvas& c, const FormControl& ctl) {
  const Rect& b = ctl.bounds;
  if (ctl.drawn) {
    InvertRect(c, b.left + 1, b.top + 1, b.width - 2, b.height - 2);
  } else {
    InvertRect(c, b.left, b.top, b.width, b.height);
  }
}

bool IsCheckBox(const FormControl& ctl) {
  return ctl.style == rscfmt::kStyleCheckBox;
}

void ControlFeedback(const Canvas& c, const FormControl& ctl) {
  if (IsCheckBox(ctl)) {
    CheckBoxFeedback(c, ctl);
  } else {
    PushButtonFeedback(c, ctl);
  }
}

void DrawFormControl(const Canvas& c, const FormControl& ctl, bool inverted) {
  const Rect& b = ctl.bounds;
  if (IsCheckBox(ctl)) {
    DrawCheckBox(c, ctl);
    const FontFace& face = Rt().systemFont;
    DrawText(c, face, ctl.caption.data(), ctl.caption.size(), b.left + kCheckTextOffset, b.top);
  } else if (ctl.drawn) {
    FillRect(c, b.left, b.top, b.width, b.height, false);
    FrameRect(c, b.left, b.top, b.width, b.height, 1);
    SetPixel(c, b.left, b.top, false);
    SetPixel(c, b.left + b.width - 1, b.top, false);
    SetPixel(c, b.left, b.top + b.height - 1, false);
    SetPixel(c, b.left + b.width - 1, b.top + b.height - 1, false);
    const FontFace& face = Rt().systemFont;
    int textWidth = static_cast<int>(ctl.caption.size()) * face.maxWidth;
    int x = b.left + (b.width - textWidth) / 2;
    int y = b.top + (b.height - face.pixelHeight) / 2;
    DrawText(c, face, ctl.caption.data(), ctl.caption.size(), x, y);
  }
  if (inverted) ControlFeedback(c, ctl);
}

}  // namespace penlib
