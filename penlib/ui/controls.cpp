// How controls look (controls.h): drawn at rest and inverted while the pen is inside.
#include "penlib/ui/controls.h"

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
