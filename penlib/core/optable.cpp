/*
 * Registers and finds operations' code by number in the installed library's state.
 */
#include "penlib/core/library.h"
#include "penlib/core/ops.h"

namespace penlib {

const ops::OperationInfo* FindOpInfo(uint8_t number) {
  return ops::FindOperation(number);
}

void RegisterOp(Op op, OpHandler handler) {
  Library().handlers[static_cast<uint8_t>(op)] = handler;
}

OpHandler FindOp(uint8_t number) {
  // A byte cannot overrun the 256 entries; unset ones are null.
  return Library().handlers[number];
}

}  // namespace penlib
