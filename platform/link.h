// The link between the demonstration and the resident pen-interface library: it finds the
// library through the interrupt vectors 0x60 to 0x67, keeps its call entry, and carries every
// operation call, by number, through one common path to it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "machine/machine.h"

using machine::FarArg;
using machine::FarResult;

// Link state: the library's far call entry and the presence flag.
struct ApiLinkState {
  machine::FarAddress apiEntry;
  uint8_t apiPresent;
};
extern ApiLinkState apiLink;

// 0x0B followed by the 11 characters of the library's name.
extern const uint8_t (&apiSignature)[12];

constexpr uint16_t kApiNotFound = 0x8000;
constexpr uint8_t kFirstApiVector = 0x60;
constexpr uint8_t kLastApiVector = 0x67;
constexpr uint8_t kFirstApiEntry = 0x03;
constexpr uint8_t kLastApiEntry = 0xCA;

// Scans the vectors in ascending order; 0x8000 when no library announces itself, otherwise
// what LibOpen returned.
uint16_t ApiAttach();

// Lets the library go (LibClose); nothing happens when no library is attached.
void ApiDetach();

// The common path of every operation entry. Ends the process with the not-present message and
// exit code 255 when no library is attached. Calls never nest.
FarResult ApiCall(uint8_t operation, std::span<const FarArg> args);

// One entry per operation number 3 to 202, in ascending order.
using ApiEntryFn = FarResult (*)(std::span<const FarArg> args);
extern const std::array<ApiEntryFn, kLastApiEntry - kFirstApiEntry + 1> apiEntries;

template <uint8_t kNumber>
FarResult ApiEntry(std::span<const FarArg> args) {
  static_assert(kNumber >= kFirstApiEntry && kNumber <= kLastApiEntry);
  return ApiCall(kNumber, args);
}

// Calls the entry of an operation with the arguments in the order they are pushed.
template <uint8_t kNumber>
FarResult CallEntry(std::initializer_list<FarArg> args) {
  return ApiEntry<kNumber>(std::span<const FarArg>(args.begin(), args.size()));
}
