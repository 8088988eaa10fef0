// The library's side of the calling convention: how it reads the arguments of an operation
// call and the records the caller passes by address.
#pragma once

#include <cstdint>

#include "formats/operations.h"
#include "machine/machine.h"

namespace penlib {

// The records the caller passes by address, declared once for both sides
// (formats/call_records.h).
using ops::EventRecord;
using ops::Rect;
using ops::TextDescriptor;

using ops::EventType;
using ops::kControlSelectedEvent;
using ops::kFormDeactivatedEvent;
using ops::kKeyDownEvent;
using ops::kNilEvent;
using ops::kPenDownEvent;
using ops::kPenMoveEvent;
using ops::kPenUpEvent;

// The arguments of one call, by their places in the order the caller listed them: how the call
// entry and the trace see them. Handlers read them by name through Args (penlib/core/ops.h).
class Call {
 public:
  explicit Call(const machine::FarCallFrame& frame) : frame_(frame) {}
  uint8_t number() const { return frame_.al; }
  size_t count() const { return frame_.count; }
  uint16_t Word(size_t i) const;
  int16_t Signed(size_t i) const { return static_cast<int16_t>(Word(i)); }
  uint8_t Byte(size_t i) const { return static_cast<uint8_t>(Word(i) & 0xFF); }
  void* Pointer(size_t i) const;
  template <typename T>
  T* As(size_t i) const {
    return static_cast<T*>(Pointer(i));
  }

 private:
  const machine::FarCallFrame& frame_;
};

// Writes a status through an ErrorWord pointer (tolerates null).
inline void SetStatus(uint16_t* status, uint16_t value) {
  if (status) *status = value;
}

// No handle, no index: what a form variable holds when its form could not be made, what index
// look-ups give for an id a form does not have. Never given out as a handle or file reference.
constexpr uint16_t kNotFound = 0xFFFF;

// Status values the library writes.
enum Status : uint16_t {
  kOk = 0,
  kErrFileNotFound = 0x0102,  // the resource file cannot be opened
  kErrNotContainer = 0x0103,  // the file carries no readable resource container
  kErrDamaged = 0x0104,       // the container or a resource is damaged
  kErrNoResource = 0x0105,    // no resource with that id
  kErrBadHandle = 0x0106,     // no such file, form or window
  kErrNoFileOpen = 0x0107,    // a resource asked for with no resource file open
  kErrNoMemory = 0x0108,      // a request the library cannot hold
  kErrBadArgument = 0x0109,
};

}  // namespace penlib
