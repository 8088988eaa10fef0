// Rct: rectangles.
#include "penlib/core/ops.h"
#include "penlib/ui/runtime.h"

namespace penlib {

// RctSetRectangle(&rect, left, top, width, height): fills the rectangle.
void handler::RctSetRectangle(const Args<Op::RctSetRectangle>& call) {
  if (Rect* r = call.Get<"rect">()) {
    *r = Rect{call.Get<"left">(), call.Get<"top">(), call.Get<"width">(), call.Get<"height">()};
  }
}

}  // namespace penlib
