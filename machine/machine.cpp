// The simulated tablet (machine.h): the real-mode memory and its vector table, the map of native
// code at far addresses behind FarCall, and the console, key, date and exit services with their
// defaults, which tests and the host replace through SetServices.
#include "machine/machine.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

namespace machine {
namespace {

// Keeps three pieces of process-wide state behind accessor functions: the memory bytes, a map from
// linear address to native code, and the services in force. Memory and code lookups alike go
// through Linear, so different segment:offset pairs for one linear address reach the same byte and
// the same code. Vectors are plain memory and separate from the code map: SetVector does not make
// an address callable, and FarCall needs an earlier MapCode for it. Each Dos function uses the
// replacement service if one is set and its default otherwise.
std::unique_ptr<std::array<uint8_t, kMemorySize>> memory;

std::array<uint8_t, kMemorySize>& Memory() {
  // Created on first use, with every byte zero.
  if (!memory) memory = std::make_unique<std::array<uint8_t, kMemorySize>>();
  return *memory;
}

std::map<uint32_t, FarCode>& CodeMap() {
  static std::map<uint32_t, FarCode> map;
  return map;
}

void DefaultWrite(const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(STDOUT_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

int DefaultReadKey() {
  std::fflush(stdout);
  if (!::isatty(STDIN_FILENO)) return -1;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  termios raw = saved;
  // Without ICANON the read returns after one key rather than a whole line; ISIG stays set, so
  // Ctrl+C still raises its signal.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  unsigned char c = 0;
  ssize_t n = ::read(STDIN_FILENO, &c, 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? c : -1;
}

DosDate DefaultDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return DosDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

[[noreturn]] void DefaultTerminate(uint8_t code) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

Services& Current() {
  static Services services;
  return services;
}

}  // namespace

uint32_t Linear(uint16_t segment, uint16_t offset) {
  // The mask works because kMemorySize is a power of two, and it wraps addresses past the top:
  // FFFF:0010 gives 0x100000, which becomes 0.
  return ((static_cast<uint32_t>(segment) << 4) + offset) & (kMemorySize - 1);
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  return Memory()[Linear(segment, offset)];
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  // The second offset wraps within the segment: a word at offset FFFF takes its high byte from
  // offset 0 of the same segment.
  return static_cast<uint16_t>(PeekByte(segment, offset) |
                               (PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  Memory()[Linear(segment, offset)] = value;
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, static_cast<uint8_t>(value & 0xFF));
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

FarAddress GetVector(uint8_t vector) {
  // Vector 0x21 has its offset word at 0x84 and its segment word at 0x86.
  uint16_t at = static_cast<uint16_t>(vector * 4);
  return FarAddress{PeekWord(0, static_cast<uint16_t>(at + 2)), PeekWord(0, at)};
}

void SetVector(uint8_t vector, FarAddress target) {
  uint16_t at = static_cast<uint16_t>(vector * 4);
  PokeWord(0, at, target.offset);
  PokeWord(0, static_cast<uint16_t>(at + 2), target.segment);
}

void ResetMemory() {
  Memory().fill(0);
  CodeMap().clear();
}

void MapCode(FarAddress at, FarCode code) {
  CodeMap()[Linear(at.segment, at.offset)] = std::move(code);
}

void UnmapCode(FarAddress at) {
  CodeMap().erase(Linear(at.segment, at.offset));
}

FarResult FarCall(FarAddress at, const FarCallFrame& frame) {
  auto found = CodeMap().find(Linear(at.segment, at.offset));
  if (found == CodeMap().end()) {
    std::fprintf(stderr, "machine fault: far call to %04X:%04X, where no code lives\n", at.segment,
                 at.offset);
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(134);
  }
  // Copy the entry so that code which unmaps itself while running stays valid.
  FarCode code = found->second;
  return code(frame);
}

void DosWrite(const char* text, size_t length) {
  if (Current().write) {
    Current().write(text, length);
  } else {
    DefaultWrite(text, length);
  }
}

void DosWrite(const std::string& text) {
  DosWrite(text.data(), text.size());
}

int DosReadKeyNoEcho() {
  return Current().readKey ? Current().readKey() : DefaultReadKey();
}

DosDate DosGetDate() {
  return Current().date ? Current().date() : DefaultDate();
}

void DosTerminate(uint8_t code) {
  if (Current().terminate) Current().terminate(code);
  // Reached also when a replacement service returns, which keeps the promise that DosTerminate
  // never does.
  DefaultTerminate(code);
}

void SetServices(const Services& services) {
  // Replaces the whole set: a member left empty goes back to its default, whatever was set before.
  Current() = services;
}

void ResetServices() {
  Current() = Services{};
}

}  // namespace machine
