// The library's call entry: every operation call arrives here with its number and arguments,
// is performed by the operation's code and, when a trace is wanted, written as one line.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "penlib/core/library.h"
#include "penlib/core/ops.h"
#include "penlib/core/trace.h"

namespace penlib {
namespace {

// Where the library places its header: segment 0x9F00, offset 0x0010.
constexpr machine::FarAddress kHeaderAddress{0x9F00, 0x0010};

[[noreturn]] void NotProvided(uint8_t number) {
  char what[64];
  std::snprintf(what, sizeof what, "operation 0x%02X (%u) is not provided by this library", number,
                number);
  LibraryFault(what);
}

machine::FarResult Entry(const machine::FarCallFrame& frame) {
  Call call(frame);
  uint8_t number = frame.al;
  OpHandler handler = FindOp(number);
  if (!handler) NotProvided(number);
  const ops::OperationInfo* info = ops::FindOperation(number);
  const auto& trace = Library().config.trace;
  std::string variableBefore;
  if (trace && info) variableBefore = TraceVariableBefore(*info, call);
  const auto& watch = Library().config.watch;
  machine::FarResult result = handler(call);
  if (trace && info) trace(TraceLine(*info, call, variableBefore, result));
  if (watch) {
    std::array<penlib::CallArgument, ops::kMaxArgs> args{};
    const size_t count = std::min(call.count(), args.size());
    for (size_t i = 0; i < count; ++i) args[i] = {call.Word(i), call.Pointer(i)};
    watch(penlib::PerformedCall{number, args.data(), count, result.ax});
  }
  return result;
}

}  // namespace

uint16_t Call::Word(size_t i) const {
  if (i >= frame_.count) return 0;
  const machine::FarArg& a = frame_.args[i];
  return a.kind == machine::FarArg::Kind::kWord ? a.word : 0;
}

void* Call::Pointer(size_t i) const {
  if (i >= frame_.count) return nullptr;
  const machine::FarArg& a = frame_.args[i];
  return a.kind == machine::FarArg::Kind::kPointer ? a.pointer : nullptr;
}

OpHandler FindOp(uint8_t number) {
  return Library().handlers[number];
}

void PlaceEntry(uint8_t vector) {
  // Header: a short jump over the header (not read by callers), the far call entry at +2,
  // the signature at +4.
  uint8_t header[16] = {0xEB, 0x0E, 0xCB, 0x90};
  std::memcpy(header + 4, ops::kLibrarySignature, sizeof ops::kLibrarySignature);
  for (uint16_t i = 0; i < sizeof header; ++i) {
    machine::PokeByte(kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + i),
                      header[i]);
  }
  machine::MapCode({kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + 2)},
                   Entry);
  machine::SetVector(vector, kHeaderAddress);
}

void RemoveEntry(uint8_t vector) {
  machine::UnmapCode({kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + 2)});
  for (uint16_t i = 0; i < 16; ++i) {
    machine::PokeByte(kHeaderAddress.segment, static_cast<uint16_t>(kHeaderAddress.offset + i), 0);
  }
  machine::SetVector(vector, {0, 0});
}

}  // namespace penlib
