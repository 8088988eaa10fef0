// The simulated tablet hardware that both the demonstration and the pen-interface library run
// on: a small real-mode memory holding the interrupt-vector table, the far-call gateway through
// which code at a far address is entered, and the few operating-system services the
// demonstration uses (console output, a key read without echo, the date, process end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace machine {

// ---------------------------------------------------------------------------------------------
// Real-mode memory: 20-bit linear addresses, segment * 16 + offset.

constexpr uint32_t kMemorySize = 0x100000;

uint32_t Linear(uint16_t segment, uint16_t offset);
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// Interrupt vector v lives at linear address 4 * v: offset word, then segment word.
struct FarAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
FarAddress GetVector(uint8_t vector);
void SetVector(uint8_t vector, FarAddress target);

// Clears the whole memory and every mapped entry (a fresh power-on).
void ResetMemory();

// ---------------------------------------------------------------------------------------------
// Far calls. A call passes the operation number (AL), the CX register and the arguments as
// they were pushed, first listed first. A far pointer argument carries the address it points
// to; a word argument carries its 16 bits (a byte argument only its low byte is defined).

struct FarArg {
  enum class Kind : uint8_t { kWord, kPointer };
  Kind kind = Kind::kWord;
  uint16_t word = 0;
  void* pointer = nullptr;
};

inline FarArg WordArg(uint16_t w) {
  return FarArg{FarArg::Kind::kWord, w, nullptr};
}
inline FarArg PointerArg(const void* p) {
  return FarArg{FarArg::Kind::kPointer, 0, const_cast<void*>(p)};
}

// Results come back as AX, DX (DX:AX for 32-bit values) and, for a far pointer, the address.
struct FarResult {
  uint16_t ax = 0;
  uint16_t dx = 0;
  void* pointer = nullptr;
};

struct FarCallFrame {
  uint8_t al = 0;
  uint16_t cx = 0;
  const FarArg* args = nullptr;
  size_t count = 0;
};

using FarCode = std::function<FarResult(const FarCallFrame&)>;

// Places native code at a far address (how a resident program makes its entry callable).
void MapCode(FarAddress at, FarCode code);
void UnmapCode(FarAddress at);

// Enters the code at a far address. Calling an address where no code lives is a machine fault:
// the process ends with a message on standard error and exit code 134.
FarResult FarCall(FarAddress at, const FarCallFrame& frame);

// ---------------------------------------------------------------------------------------------
// Operating-system services.

// Writes bytes to standard output (display-string service).
void DosWrite(const char* text, size_t length);
void DosWrite(const std::string& text);

// Waits for one key press on the console and returns it without echo. Returns -1 at once when
// standard input is not a terminal, is at its end, or cannot be read.
int DosReadKeyNoEcho();

struct DosDate {
  int year = 1990;
  int month = 1;
  int day = 1;
};
DosDate DosGetDate();

// Ends the process at once with the given exit code: standard output is flushed, nothing else
// of the program runs.
[[noreturn]] void DosTerminate(uint8_t code);

// Host configuration of the services above (the host plays the tablet's clock and console).
struct Services {
  std::function<void(const char*, size_t)> write;  // default: standard output
  std::function<int()> readKey;                    // default: terminal read without echo
  std::function<DosDate()> date;                   // default: the system's local date
  std::function<void(uint8_t)> terminate;          // default: flush and _exit
};
void SetServices(const Services& services);
// Back to the defaults.
void ResetServices();

}  // namespace machine
