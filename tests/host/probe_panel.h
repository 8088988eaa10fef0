// The panel the window probe shows: blocks of 4 x 4 pixels in a checker, and lines one pixel
// wide across and down, so that a lost or doubled column or row of the picture shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "penlib/backend.h"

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

// Inverts the square of a packed panel around (x, y) that a pen down there inverts in the
// probe, 2 * kProbeReach + 1 pixels a side cut at the panel's edges; the rectangle that changed.
constexpr int kProbeReach = 12;
inline penlib::PanelRect ProbeInvert(std::vector<uint8_t>& panel, int x, int y) {
  const penlib::PanelRect r{std::max(0, x - kProbeReach), std::max(0, y - kProbeReach),
                            std::min(640, x + kProbeReach + 1), std::min(400, y + kProbeReach + 1)};
  for (int py = r.y0; py < r.y1; ++py) {
    for (int px = r.x0; px < r.x1; ++px) {
      panel[static_cast<size_t>(py) * 80 + px / 8] ^= static_cast<uint8_t>(0x80 >> (px % 8));
    }
  }
  return r;
}
