// The library installed at its interrupt vector and called as the program calls it, through the
// far-call gateway; shared by the benchmarks that drive the library directly (bench/runtime,
// bench/draw, bench/handwriting).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "formats/operations.h"
#include "machine/machine.h"

namespace orsa_bench {

// The vector the benchmarks install the library at.
constexpr uint8_t kLibraryVector = 0x60;

// One operation of the library with `args`, as the program's side of the link calls it.
inline machine::FarResult CallOp(ops::Op op, std::initializer_list<machine::FarArg> args) {
  const machine::FarAddress t = machine::GetVector(kLibraryVector);
  std::vector<machine::FarArg> list(args);
  machine::FarCallFrame frame{static_cast<uint8_t>(op), 2, list.data(), list.size()};
  return machine::FarCall({t.segment, static_cast<uint16_t>(t.offset + 2)}, frame);
}

}  // namespace orsa_bench
