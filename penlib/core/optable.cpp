#include <array>

#include "penlib/core/ops.h"

namespace penlib {
namespace {

std::array<OpHandler, 256>& Handlers() {
  static std::array<OpHandler, 256> handlers{};
  return handlers;
}

}  // namespace

const ops::OperationInfo* FindOpInfo(uint8_t number) {
  return ops::FindOperation(number);
}

void RegisterOp(ops::Op op, OpHandler handler) {
  Handlers()[static_cast<uint8_t>(op)] = handler;
}

OpHandler FindOp(uint8_t number) {
  return Handlers()[number];
}

}  // namespace penlib
