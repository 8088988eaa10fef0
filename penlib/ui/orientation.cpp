// The three orientations' mapping between screen and panel coordinates (orientation.h), used by
// the display, the pen's events and drawing.
#include "penlib/ui/orientation.h"

#include "penlib/backend.h"

namespace penlib {

bool ValidOrientation(uint8_t orientation) {
  return orientation <= kOrientationTurned;
}

int ScreenWidth(uint8_t orientation) {
  return orientation == kOrientationPortrait ? kPanelPixelsHigh : kPanelPixelsWide;
}

int ScreenHeight(uint8_t orientation) {
  return orientation == kOrientationPortrait ? kPanelPixelsWide : kPanelPixelsHigh;
}

Point ScreenToPanel(uint8_t orientation, Point s) {
  switch (orientation) {
    case kOrientationPortrait:
      return {s.y, kPanelPixelsHigh - 1 - s.x};
    case kOrientationTurned:
      return {kPanelPixelsWide - 1 - s.x, kPanelPixelsHigh - 1 - s.y};
    default:
      return s;
  }
}

Point PanelToScreen(uint8_t orientation, Point p) {
  switch (orientation) {
    case kOrientationPortrait:
      return {kPanelPixelsHigh - 1 - p.y, p.x};
    case kOrientationTurned:
      return {kPanelPixelsWide - 1 - p.x, kPanelPixelsHigh - 1 - p.y};
    default:
      return p;
  }
}

}  // namespace penlib
