// The inks the recogniser's speed is measured with, natively (bench/ink/ink_bench.cpp) and in the
// web page's wasm (bench/web/ink_time.cpp), made the same way in both so that their figures
// compare: characters as a 16-pixel field holds them, and an entry of three digits side by side.
#pragma once

#include <algorithm>
#include <cstddef>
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

}  // namespace orsa_bench
