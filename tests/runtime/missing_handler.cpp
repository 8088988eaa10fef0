// The table of handlers without the managers that define them: the test builds this program and
// expects the link to fail on the handlers nobody defined, as it would for an operation added to
// the list without its code.
#include "penlib/core/ops.h"

int main(int argc, char**) {
  const std::array<penlib::OpHandler, 256> table = penlib::HandlerTable();
  return table[static_cast<size_t>(argc) & 0xFF] ? 0 : 1;
}
