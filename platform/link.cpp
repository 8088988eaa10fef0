// The link (link.h): finding the library's signature in vectors 0x60 to 0x67, LibOpen and
// LibClose, the table of numbered entries, and the one path every call takes (with the
// not-present ending when nothing is attached).
#include "platform/link.h"

#include <array>
#include <cassert>
#include <cstdlib>
#include <utility>

#include "formats/operations.h"

ApiLinkState apiLink = {};

const uint8_t (&apiSignature)[12] = ops::kLibrarySignature;

namespace {

// LibOpen's CX: the version of the calling convention the program speaks.
constexpr uint16_t kLibOpenVersion = 2;

// Set while an operation call is in progress: the link holds one return address only.
bool callInProgress = false;

[[noreturn]] void NotPresent() {
  static const char kMessage[] = "Quillet library not present or initialized\r\n";
  machine::DosWrite(kMessage, sizeof kMessage - 1);
  machine::DosTerminate(255);
}

// Far call to the library's entry with the operation number in AL (AH = 0).
FarResult EnterLibrary(uint8_t operation, uint16_t cx, std::span<const FarArg> args) {
  assert(!callInProgress && "library calls never nest");
  if (callInProgress) std::abort();
  callInProgress = true;
  machine::FarCallFrame frame;
  frame.al = operation;
  frame.cx = cx;
  frame.args = args.data();
  frame.count = args.size();
  FarResult result = machine::FarCall(apiLink.apiEntry, frame);
  callInProgress = false;
  return result;
}

template <size_t... kIndex>
constexpr std::array<ApiEntryFn, sizeof...(kIndex)> MakeEntries(std::index_sequence<kIndex...>) {
  return {&ApiEntry<static_cast<uint8_t>(kFirstApiEntry + kIndex)>...};
}

constexpr size_t kEntryCount = kLastApiEntry - kFirstApiEntry + 1;

}  // namespace

const std::array<ApiEntryFn, kEntryCount> apiEntries =
    MakeEntries(std::make_index_sequence<kEntryCount>{});

uint16_t ApiAttach() {
  for (unsigned v = kFirstApiVector; v <= kLastApiVector; ++v) {
    machine::FarAddress target = machine::GetVector(static_cast<uint8_t>(v));
    apiLink.apiEntry = {target.segment, static_cast<uint16_t>(target.offset + 2)};
    bool match = true;
    for (uint16_t i = 0; i < sizeof apiSignature; ++i) {
      uint8_t b = machine::PeekByte(target.segment, static_cast<uint16_t>(target.offset + 4 + i));
      if (b != apiSignature[i]) {
        match = false;
        break;
      }
    }
    if (match) {
      apiLink.apiPresent = 1;
      return EnterLibrary(static_cast<uint8_t>(ops::Op::LibOpen), kLibOpenVersion, {}).ax;
    }
  }
  return kApiNotFound;
}

void ApiDetach() {
  if (apiLink.apiPresent != 1) return;
  apiLink.apiPresent = 0;
  EnterLibrary(static_cast<uint8_t>(ops::Op::LibClose), 0, {});  // past the presence test
}

FarResult ApiCall(uint8_t operation, std::span<const FarArg> args) {
  if (apiLink.apiPresent != 1) NotPresent();
  return EnterLibrary(operation, 0, args);
}
