// Pen: how digitiser points map to the screen, and the library's echo of the pen (inking).
#include "penlib/core/ops.h"
#include "penlib/ui/runtime.h"

namespace penlib {

// PenSetOrientation(o): how digitiser points map back to the screen. Above 2: nothing.
void handler::PenSetOrientation(const Args<Op::PenSetOrientation>& call) {
  if (uint8_t o = call.Get<"orientation">(); ValidOrientation(o)) Rt().penOrientation = o;
}

// PenSetInking(on): the library's echo of the pen, 1 for any nonzero byte.
void handler::PenSetInking(const Args<Op::PenSetInking>& call) {
  Rt().inking = call.Get<"on">() ? ops::kInkingOn : ops::kInkingOff;
}

// PenGetInking() -> the inking switch, 1 after LibOpen.
uint8_t handler::PenGetInking(const Args<Op::PenGetInking>&) {
  return Rt().inking;
}

}  // namespace penlib
