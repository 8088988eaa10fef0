// A recording stand-in for the pen-interface library, at the level of operation numbers: it
// announces itself in an interrupt vector like the real one, records every call with its
// arguments, and answers each by a rule the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace testing_support {

struct RecordedCall {
  uint8_t op = 0;
  uint16_t cx = 0;
  std::vector<machine::FarArg> args;
  uint16_t Word(size_t i) const { return i < args.size() ? args[i].word : 0; }
  void* Pointer(size_t i) const { return i < args.size() ? args[i].pointer : nullptr; }
  // The ErrorWord the call passed last, or null.
  uint16_t* Status() const;
};

class FakeLibrary {
 public:
  // Places the header at segment:offset and points the vector at it.
  explicit FakeLibrary(uint8_t vector = 0x60, machine::FarAddress at = {0x8000, 0x0100});
  ~FakeLibrary();
  FakeLibrary(const FakeLibrary&) = delete;
  FakeLibrary& operator=(const FakeLibrary&) = delete;

  // Answers a call; by default every ErrorWord gets 0 and the result is 0.
  std::function<machine::FarResult(const RecordedCall&)> respond;

  std::vector<RecordedCall> calls;
  std::vector<uint8_t> Ops() const;
  std::vector<RecordedCall> CallsOf(uint8_t op) const;
  machine::FarAddress entry() const { return entry_; }

 private:
  machine::FarAddress entry_;
};

// Writes a library header (anything at +0, signature at +4) without any code behind it.
void PlaceSignature(uint8_t vector, machine::FarAddress at, uint8_t lengthByte = 0x0B);

// Fresh memory, default services, and the link detached.
void ResetMachine();

// Console output captured from the program, and a key reader that counts the key waits.
struct Console {
  std::string output;
  int keyWaits = 0;
  void Install();
};

}  // namespace testing_support
