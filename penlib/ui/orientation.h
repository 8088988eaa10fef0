// How the three orientations map between the screen the program draws on (its coordinates in
// the orientation in force) and the panel as delivered (640 x 400, x to the right, y down).
//
//   0  landscape as delivered: the screen is the panel.
//   1  portrait, the device turned a quarter clockwise: the screen is 400 wide and 640 high;
//      its top edge is the panel's left edge, so screen (x, y) lies at panel (y, 399 - x).
//   2  turned over (180 degrees) for the left hand: screen (x, y) lies at panel
//      (639 - x, 399 - y).
//
// The display uses ScreenToPanel to place what is drawn; the pen uses PanelToScreen to turn a
// digitiser point back into screen coordinates. The two are exact inverses.
#pragma once

#include <cstdint>

#include "formats/operations.h"

namespace penlib {

using ops::kOrientationLandscape;
using ops::kOrientationPortrait;
using ops::kOrientationTurned;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

bool ValidOrientation(uint8_t orientation);

// Size of the screen in the given orientation.
int ScreenWidth(uint8_t orientation);
int ScreenHeight(uint8_t orientation);

Point ScreenToPanel(uint8_t orientation, Point screen);
Point PanelToScreen(uint8_t orientation, Point panel);

}  // namespace penlib
