// The recogniser on any ink, points anywhere in the range of int (a library caller's ink is not
// bounded by a panel): as one character, as a field's entry (split into characters,
// scratch-out weighed) and scaled to a field's height. Only digits and the decimal point come
// out.
//
// Input: one byte for the field height (0 unknown, else 4 to 258 pixels), then strokes, each a
// byte with its number of points (1 to 64, the count taken modulo 64, plus 1) and that many
// points of two little-endian 32-bit numbers x, y. A stroke cut short by the end is dropped.
#include "penlib/ink/recognizer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "read_ink.h"

namespace ink = penlib::ink;

namespace {

int32_t Int32At(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  int32_t out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int height = data[0] == 0 ? 0 : data[0] + 3;
  std::vector<ink::InkStroke> strokes;
  size_t at = 1;
  while (at < size && strokes.size() < 16) {
    size_t count = data[at++] % 64 + 1;
    if (size - at < count * 8) break;
    ink::InkStroke stroke;
    for (size_t i = 0; i < count; ++i, at += 8) {
      stroke.push_back({Int32At(data + at), Int32At(data + at + 4)});
    }
    strokes.push_back(std::move(stroke));
  }
  if (strokes.empty()) return 0;
  ReadInkEveryWay(strokes, height);
  return 0;
}
