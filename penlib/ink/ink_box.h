// The bounding box of ink: the smallest and largest x and y its points reach. Sides are
// computed in 64 bits, so ink anywhere in the int range has a true width and height.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "penlib/ink/recognizer.h"

namespace penlib::ink {

struct Box {
  int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
  int right = std::numeric_limits<int>::min(), bottom = std::numeric_limits<int>::min();
  bool Empty() const { return left > right; }
  int64_t Width() const { return static_cast<int64_t>(right) - left; }
  int64_t Height() const { return static_cast<int64_t>(bottom) - top; }
  // The larger side.
  int64_t Size() const { return std::max(Width(), Height()); }
  void Add(const InkPoint& p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  void Add(const Box& b) {
    if (b.Empty()) return;
    left = std::min(left, b.left);
    right = std::max(right, b.right);
    top = std::min(top, b.top);
    bottom = std::max(bottom, b.bottom);
  }
};

inline Box BoxOf(const InkStroke& s) {
  Box b;
  for (const InkPoint& p : s) b.Add(p);
  return b;
}

inline Box BoxOf(std::span<const InkStroke> strokes) {
  Box b;
  for (const InkStroke& s : strokes) b.Add(BoxOf(s));
  return b;
}

}  // namespace penlib::ink
