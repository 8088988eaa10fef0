// A one-bit picture, the tree's one: a bitmap resource as the library decodes it, a picture as
// the resource build step encodes it, a PNG file as the tests read it and the panel's snapshot
// as it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictures {

// One byte a pixel, rows top to bottom: 1 black (ink), 0 white (paper).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  bool Black(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] != 0; }
};

}  // namespace pictures
