// The records the program and the library pass each other by address in operation calls: the
// rectangle, the descriptor of a counted text and the 30-byte event record. Each is declared
// once, here, for both sides: byte-aligned, of fixed little-endian fields (little_endian.h), with
// its size and its fields' offsets checked below. The program knows them through
// platform/api.h, the library through penlib/core/abi.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/little_endian.h"

namespace ops {

// A rectangle in pixels: its top-left corner and its size.
struct Rect {
  little_endian::LeS16 left = 0;
  little_endian::LeS16 top = 0;
  little_endian::LeS16 width = 0;
  little_endian::LeS16 height = 0;
};
static_assert(sizeof(Rect) == 8 && alignof(Rect) == 1);
static_assert(offsetof(Rect, left) == 0 && offsetof(Rect, top) == 2 && offsetof(Rect, width) == 4 &&
              offsetof(Rect, height) == 6);

// A counted text given by address: where its characters are and how many there are. The
// address is the calling side's own (a far pointer on the tablet).
#pragma pack(push, 1)
struct TextDescriptor {
  const char* text = nullptr;
  little_endian::Le16 length = 0;
};
#pragma pack(pop)
static_assert(sizeof(TextDescriptor) == sizeof(const char*) + 2 && alignof(TextDescriptor) == 1);
static_assert(offsetof(TextDescriptor, text) == 0 &&
              offsetof(TextDescriptor, length) == sizeof(const char*));

// The 30-byte event record that EvtGetEvent fills (the event types are in operations.h).
struct EventRecord {
  little_endian::Le16 eType = 0;   // 0: EventType
  little_endian::LeS16 ePenX = 0;  // 2: pen events: the position in the coordinates of the
  little_endian::LeS16 ePenY = 0;  // 4: display orientation
  little_endian::Le32 eTime = 0;   // 6: milliseconds since the library was opened
  little_endian::Le16 eKey = 0;    // 10: key events: the key code
  uint8_t eSpare[5] = {};          // 12
  // 17: the control's id (a control selected) or the handle of the form that lost the active
  // state (a form deactivated).
  little_endian::Le16 eData = 0;
  uint8_t eMore[11] = {};  // 19
};
static_assert(sizeof(EventRecord) == 30 && alignof(EventRecord) == 1);
static_assert(offsetof(EventRecord, eType) == 0 && offsetof(EventRecord, ePenX) == 2 &&
              offsetof(EventRecord, ePenY) == 4 && offsetof(EventRecord, eTime) == 6 &&
              offsetof(EventRecord, eKey) == 10 && offsetof(EventRecord, eSpare) == 12 &&
              offsetof(EventRecord, eData) == 17 && offsetof(EventRecord, eMore) == 19);

}  // namespace ops
