// The panel the window probe shows: blocks of 4 x 4 pixels in a checker, and lines one pixel
// wide across and down, so that a lost or doubled column or row of the picture shows.
#pragma once

#include <cstdint>
#include <vector>

inline bool ProbeInk(int x, int y) {
  return ((x ^ y) & 4) != 0 || x % 13 == 0 || y % 11 == 0;
}

// Packed as the library presents it.
inline std::vector<uint8_t> ProbePanel() {
  std::vector<uint8_t> panel(640 / 8 * 400, 0);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (ProbeInk(x, y)) panel[static_cast<size_t>(y) * 80 + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return panel;
}
