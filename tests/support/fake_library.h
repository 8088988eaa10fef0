// A recording stand-in for the pen-interface library, at the level of operation numbers: it
// announces itself in an interrupt vector like the real one, records every call with its
// arguments, and answers each by a rule the test sets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/operations.h"
#include "machine/machine.h"

namespace ops {
// Test messages name an operation.
inline void PrintTo(Op op, std::ostream* os) {
  const OperationInfo* info = FindOperation(static_cast<uint8_t>(op));
  if (info) {
    *os << info->name;
  } else {
    *os << "operation " << static_cast<unsigned>(op);
  }
}
}  // namespace ops

using ops::Op;

namespace testing_support {

struct RecordedCall {
  Op op = Op::LibOpen;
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

  // Pen events that EvtGetEvent hands out, first to last, before respond is asked.
  // When they have run out it hands out in turn a QUIT selection (id 10000), a selection of
  // control 1 and the deactivation (type 6) of dryForm, so that every waiting loop comes to
  // an end; dryEvents counts them.
  struct Event {
    uint16_t type = 0;
    uint16_t word = 0;  // the control id (type 9) or the form (type 6), at byte 17
  };
  std::deque<Event> events;
  uint16_t dryForm = 0xFFFF;
  int dryEvents = 0;

  std::vector<RecordedCall> calls;
  std::vector<Op> Ops() const;
  std::vector<RecordedCall> CallsOf(Op op) const;
  machine::FarAddress entry() const { return entry_; }

 private:
  void NextEvent(void* record);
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
