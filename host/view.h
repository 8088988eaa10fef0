// How the panel is shown in a window: turned by the visitor in quarter turns (the way a person
// turns the device; the panel itself and the library know nothing of it), scaled by a whole
// number and centred with black around.
#pragma once

#include <cstdint>
#include <vector>

namespace view {

// Quarter turns clockwise of the shown picture: 0, 1 (90°), 2 (180°), 3 (270°).
struct Rotation {
  int quarters = 0;
  void TurnClockwise() { quarters = (quarters + 1) % 4; }
  void TurnCounterClockwise() { quarters = (quarters + 3) % 4; }
  void TurnHalf() { quarters = (quarters + 2) % 4; }
  int Degrees() const { return quarters * 90; }
  bool Sideways() const { return quarters % 2 == 1; }
};

// Size of the turned picture in panel pixels: 640 x 400, or 400 x 640 when sideways.
int ViewWidth(Rotation r);
int ViewHeight(Rotation r);

// Where the turned picture lies in a window of the given size: the largest whole scale up to
// `maxScale` that fits (at least 1), centred.
struct Layout {
  int scale = 1;
  int left = 0;
  int top = 0;
};
Layout Fit(Rotation r, int windowWidth, int windowHeight, int maxScale);

// A window point (in window pixels) to the panel point under it. Points outside the picture
// go to the nearest point on its edge.
struct PanelPoint {
  int x = 0;
  int y = 0;
};
PanelPoint WindowToPanel(Rotation r, const Layout& layout, int windowX, int windowY);

// A picture point (in panel pixels of the turned picture) to the panel point it shows.
PanelPoint ViewToPanel(Rotation r, int viewX, int viewY);

// The turned picture as 32-bit pixels (ink black, paper white), ViewWidth x ViewHeight.
void Render(Rotation r, const uint8_t* panel, std::vector<uint32_t>& pixels);

// A part of the turned picture: `rect` in picture pixels, `pixels` rect.w x rect.h.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};
void RenderRect(Rotation r, const uint8_t* panel, const Rect& rect, std::vector<uint32_t>& pixels);
// The part of the turned picture that shows panel rows `top` to `bottom` (inclusive).
Rect RowsInView(Rotation r, int top, int bottom);

// The scale a window starts at on a screen whose usable area is `usableWidth` x
// `usableHeight` (less the window's frame): `requested` (0: the largest up to kMaxScale),
// lowered to the largest whole scale that fits, never below 1. `lowered` tells whether a
// requested scale did not fit.
constexpr int kMaxScale = 8;
struct StartScale {
  int scale = 1;
  bool lowered = false;
};
StartScale FitScale(Rotation r, int requested, int usableWidth, int usableHeight);

}  // namespace view
