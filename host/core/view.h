// How the panel is shown in a window or on the page: turned by the visitor in quarter turns (the
// way a person turns the device; the panel itself and the library know nothing of it), scaled by
// the fit rule below and centred with black around. Plain C++: the page is built from it too.
#pragma once

#include <cstddef>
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

// THE FIT RULE: where the turned picture lies in a room (the window's drawable, the page's
// canvas area), one rule for the window and the page.
//
//  - Whole-number scaling (kInteger): each panel pixel is an N x N block of device pixels, N the
//    largest that fits (at least 1; a room smaller than the picture at 1 shows its middle).
//  - Sharp scaling (kSharp): the picture fills the room keeping its proportions; it is enlarged by
//    the next whole number (`scale`) with nearest-pixel and brought down to width x height with
//    linear filtering, so edges are soft within one device pixel and no column or row is lost or
//    doubled. Where a whole number fills the room well (the picture's limiting side at least
//    kWholeScaleFill of the room's), the sharp rule takes the whole number instead, exactly as
//    kInteger would: the picture is then crisp, every pixel a block.
//  - A forced scale N (`forcedScale` > 0, the window's --scale N, the page's whole-number
//    setting with a scale): whole-number scaling at N, lowered to the largest that fits.
//
// How to call it:
//
//   view::Layout l = view::Fit(rotation, roomW, roomH, view::FitMode::kSharp);
//   // l.sharp false: draw the picture at l.scale per panel pixel, nearest-pixel, at
//   //   (l.left, l.top); its size is l.width x l.height (= picture x l.scale).
//   // l.sharp true: enlarge the picture by l.scale with nearest-pixel, then draw that with
//   //   linear filtering into the rect (l.left, l.top, l.width, l.height).
//   view::PanelPoint p = view::DeviceToPanel(rotation, l, deviceX, deviceY);  // the pen
//
// Every figure is in device pixels of the room. The page measures its room in CSS pixels:
// DevicePixels(css, devicePixelRatio) gives the room in device pixels, and the canvas is
// l.width x l.height device pixels shown at l.width / ratio x l.height / ratio CSS pixels.
enum class FitMode { kSharp, kInteger };
// A whole scale is kept when it fills this much of the room's limiting side.
constexpr double kWholeScaleFill = 0.95;
struct Layout {
  int scale = 1;  // whole scale: device pixels per panel pixel, or the sharp rule's enlargement
  int left = 0;   // the picture's top left corner in the room (negative: past the room's edge)
  int top = 0;
  int width = 0;  // the picture's size in device pixels
  int height = 0;
  bool sharp = false;  // brought down to width x height with linear filtering
};
Layout Fit(Rotation r, int roomWidth, int roomHeight, FitMode mode, int forcedScale = 0);

// A length in CSS pixels as device pixels at the given device pixel ratio (rounded down, with
// room for the ratio's own rounding: 360 CSS pixels at 2.625 are 945 device pixels).
int DevicePixels(double cssPixels, double devicePixelRatio);

// The panel point under a point of the room: `deviceX`, `deviceY` a position in device pixels
// (fractions allowed: the page's pointer); the integer form takes the device pixel with that
// index (its centre). Points outside the picture go to the nearest point on its edge. This is
// the exact inverse of the drawing at any scale: the pixel shown under a point, turned back.
struct PanelPoint {
  int x = 0;
  int y = 0;
};
PanelPoint DeviceToPanel(Rotation r, const Layout& layout, double deviceX, double deviceY);
PanelPoint WindowToPanel(Rotation r, const Layout& layout, int windowX, int windowY);
// The same point in pixels of the turned picture (ViewToPanel turns it to the panel), clamped to
// the picture.
PanelPoint DeviceToView(Rotation r, const Layout& layout, double deviceX, double deviceY);

// A picture point (in panel pixels of the turned picture) to the panel point it shows.
PanelPoint ViewToPanel(Rotation r, int viewX, int viewY);

// Every `panel` here is the panel packed as the library presents it (penlib/backend.h).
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
// The part of the turned picture that shows the panel's rectangle `panelRect`.
Rect PanelRectInView(Rotation r, const Rect& panelRect);

// The laid-out picture drawn on the processor, as the fit rule says: nearest-pixel at a whole
// scale; sharp, the picture enlarged by the layout's whole scale with nearest-pixel and brought
// down to the layout's size with linear filtering (each device pixel a blend of at most two
// enlarged pixels across and two down, as a graphics card's linear filter blends them).
class ScaledPicture {
 public:
  // Prepares the tables of a layout; nothing to do when it is the one before.
  void SetLayout(Rotation r, const Layout& layout);
  // The device pixels (in the room) whose colour depends on the turned picture's pixels in
  // `viewRect`, within the picture; empty (w or h 0) when there are none.
  Rect OnDevice(const Rect& viewRect) const;
  // Draws the device pixels of `deviceRect` (in the room, within the picture) into `out`, a row
  // every `pitchBytes`: 32-bit grays 0xFFgggggg, black ink on white paper.
  void Draw(const uint8_t* panel, const Rect& deviceRect, uint32_t* out, size_t pitchBytes) const;

 private:
  // For each device pixel along one side: the two picture pixels it blends (their offsets in
  // the panel along that side, their indexes in the turned picture) and the first one's weight
  // out of 256.
  struct Tap {
    int offsetA, offsetB;
    int a, b;
    int weightA;
  };
  static void Taps(int pictureSide, int scale, int deviceSide, int offset0, int offsetStep,
                   std::vector<Tap>& taps);
  Rotation rotation_;
  Layout layout_;
  bool set_ = false;
  std::vector<Tap> across_;  // device columns
  std::vector<Tap> down_;    // device rows
};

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
