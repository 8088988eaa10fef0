// The inks the recogniser's speed is measured with, natively (bench/ink/ink_bench.cpp) and in the
// web page's wasm (bench/web/ink_time.cpp), made the same way in both so that their figures
// compare: characters as a 16-pixel field holds them, and an entry of three digits side by side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

namespace orsa_bench {

namespace ink = penlib::ink;

// The first `count` of `digits` (or all, when fewer) scaled into a 16-pixel field.
inline std::vector<std::vector<ink::InkStroke>> FieldCharacters(
    const std::vector<ink::PenSegment>& digits, size_t count = 200) {
  std::vector<std::vector<ink::InkStroke>> inks;
  for (size_t i = 0; i < count && i < digits.size(); ++i)
    inks.push_back(ink::ScaleToHeight(digits[i].strokes, 16));
  return inks;
}

// The first three of `digits` (it must hold three), 13 pixels high, side by side 4 pixels apart
// in a 16-pixel field.
inline std::vector<ink::InkStroke> ThreeDigitEntry(const std::vector<ink::PenSegment>& digits) {
  std::vector<ink::InkStroke> field;
  int x = 0;
  for (size_t d = 0; d < 3; ++d) {
    int width = 0;
    for (const auto& s : ink::ScaleToHeight(digits[d].strokes, 13)) {
      auto& placed = field.emplace_back();
      for (const auto& p : s) {
        placed.push_back({x + p.x, 1 + p.y});
        width = std::max(width, p.x);
      }
    }
    x += width + 4;
  }
  return field;
}

// Digests (32-bit FNV-1a) of the readings of `inks`: of the characters read, and of each
// character's probability, margin and probability of no digit, bit for bit; so that two builds
// that read alike give the same digests (the native benchmark labels its figures with them, the
// page's prints them).
struct Digests {
  uint32_t characters = 2166136261u, probabilities = 2166136261u;
};
inline Digests ReadingsDigests(const std::vector<std::vector<ink::InkStroke>>& inks) {
  Digests d;
  auto add = [](uint32_t& h, const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
  };
  for (const auto& strokes : inks) {
    const ink::CharMatch m = ink::RecognizeCharacter(strokes);
    const float values[3] = {m.confidence, m.margin, m.notDigit};
    add(d.characters, &m.ch, 1);
    add(d.probabilities, values, sizeof values);
  }
  return d;
}

}  // namespace orsa_bench
