// A one-bit picture, the tree's one: a bitmap resource as the library decodes it, a picture as
// the resource build step encodes it, a PNG file as the tests read it and the panel's snapshot
// as it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictures {

// One byte a pixel, rows top to bottom: 1 black (ink), 0 white (paper). A picture may instead
// (or as well) hold its rows packed as the panel is: a bit a pixel, the leftmost in the most
// significant bit, rowBytes = (width + 7) / 8 bytes a row, the bits past the width 0, a spare
// byte behind the last row (the library decodes its pictures so and draws them a row at a time).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  int rowBytes = 0;
  std::vector<uint8_t> rows;

  bool Black(int x, int y) const {
    if (pixels.empty()) {
      return (rows[static_cast<size_t>(y) * static_cast<size_t>(rowBytes) +
                   static_cast<size_t>(x) / 8] >>
              (7 - x % 8)) &
             1;
    }
    return pixels[static_cast<size_t>(y) * width + x] != 0;
  }
};

}  // namespace pictures
