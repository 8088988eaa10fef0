// The run-time managers' shared state and drawing primitives: the panel, the orientations, the
// draw, active and display windows, fonts, saved screen areas, the event queue and the pen.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "penlib/backend.h"
#include "penlib/core/abi.h"
#include "penlib/core/library.h"
#include "penlib/ink/ink_box.h"
#include "penlib/penlib.h"
#include "penlib/rsc/font.h"
#include "penlib/ui/orientation.h"
#include "penlib/ui/windows.h"

namespace penlib {

// Where drawing lands: an origin and a clip rectangle, both in screen coordinates of the
// orientation the canvas maps through (the display orientation in force), and the packed
// panel-sized surface it draws on (null: the panel itself).
struct Canvas {
  int originX = 0;
  int originY = 0;
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;  // right, bottom exclusive
  uint8_t orientation = 0;
  uint8_t* target = nullptr;
};

// A saved screen area: its rows in screen order, packed, each row starting at the bit of its
// first screen pixel's place within a byte (so that it goes back to the same place a byte at a
// time), with a spare byte behind.
struct SavedBits {
  int width = 0;
  int height = 0;
  int phase = 0;     // the bit of the first pixel in the first byte of each row
  int rowBytes = 0;  // bytes a row, the spare one included
  std::vector<uint8_t> rows;
};

// A button built at run time (CtlNewButton); the caller's 40-byte record names it.
struct RuntimeControl {
  uint16_t id = 0;
  Rect bounds;
  std::string label;
  uint16_t owner = 0;  // window it was last drawn in
};

// The bytes the library writes into a caller's 40-byte control record.
#pragma pack(push, 1)
struct ControlRecordBytes {
  uint16_t magic;    // 0: kControlMagic
  uint16_t handle;   // 2: the library's control handle
  uint16_t id;       // 4
  Rect bounds;       // 6: as given, in the coordinates of the window it is drawn in
  uint8_t style;     // 14: 0 push button
  uint8_t tracking;  // 15: 1 while the pen tracks it
  uint8_t spare[24];
};
#pragma pack(pop)
static_assert(sizeof(ControlRecordBytes) == 40);
constexpr uint16_t kControlMagic = 0xC7B1;

// Ink drawn over the page for a while and then taken back (the pen's trail, a hand-written
// entry's ink outside its field): each panel pixel it turned from white to black is kept, so
// that taking it back leaves the page as it was.
struct InkOverlay {
  std::vector<size_t> blackened;  // panel pixel indexes, y * 640 + x
};

// A hand-writing field's entry while the visitor writes: the strokes are in the field's ink,
// here is what is needed to read them and to clean the ink off the page afterwards.
struct PendingEntry {
  uint16_t form = 0;  // 0: no entry pending
  size_t field = 0;
  bool penDown = false;   // a stroke of the entry is being written
  uint32_t due = 0;       // backend time at which the entry is read (pen lifted)
  Point last;             // the stroke's last point, form coordinates
  InkOverlay outside;     // the ink drawn outside the field
  bool declined = false;  // the entry was not read: its ink is shown until due, then cleared
  // The box of the entry's first `extentStrokes` strokes, grown as strokes end.
  ink::Box extent;
  size_t extentStrokes = 0;
};

constexpr size_t kEventQueueCapacity = 32;
constexpr size_t kSavedBitsLimit = 8 * kPanelPixelsWide * kPanelPixelsHigh;

// The run-time managers' part of the library state.
struct Runtime {
  bool open = false;  // between LibOpen and LibClose
  Backend* backend = nullptr;
  // 640 x 400 as delivered, packed (kPanelRowBytes a row, 1 black), with a spare row behind.
  std::vector<uint8_t> panel;
  PanelRect changed;              // what changed since the panel was last presented
  std::vector<uint8_t> textRows;  // where a long text's rows are put together
  uint8_t displayOrientation = 0;
  uint8_t penOrientation = 0;
  uint16_t displayWindow = 0;
  uint16_t drawWindow = 0;
  uint16_t activeWindow = 0;
  uint16_t pageBeneath = 0;  // the last full-screen form drawn
  const uint8_t* fontData = nullptr;
  FontFace font;
  FontFace systemFont;
  std::map<const uint8_t*, FontFace> fonts;
  std::map<uint16_t, SavedBits> saved;
  size_t savedPixels = 0;
  uint16_t nextSaved = 1;
  std::map<uint16_t, RuntimeControl> controls;
  uint16_t nextControl = 1;
  std::deque<EventRecord> queue;
  uint8_t inking = 1;
  PendingEntry entry;
  uint32_t openedAt = 0;
  int penReach = 0;           // the pen-down's reach (InputEvent::reach), 0 for a fine pointer
  bool penCancelled = false;  // the last pen-up ended a cancelled stroke
};

// The run-time managers' part of the library state.
inline Runtime& Rt() {
  return Library().Part<Runtime>();
}
bool RuntimeIsOpen();

// LibOpen and LibClose: a fresh run-time state, and its end (forms stay with the form manager).
void RuntimeOpen(const Config& config);
void RuntimeClose();

// The panel as delivered, packed (for tests and the benchmarks).
const uint8_t* PanelBits();
// Whether the panel pixel is black.
bool PanelPixel(int x, int y);
// The panel one byte a pixel (1 black), for tests and tools.
std::vector<uint8_t> UnpackedPanel();
// Marks a rectangle of the panel as changed (drawn into without the drawing functions).
void PanelChanged(const PanelRect& r);

// --- Drawing (screen coordinates through the canvas) -----------------------------------------
// A window's bounds in screen coordinates; for a form its resolved bounds.
const Rect& BoundsOf(const Window& window);
// A screen point in the window's own coordinates (its top-left corner at 0, 0).
inline Point ToWindow(const Window& window, Point screen) {
  const Rect& b = BoundsOf(window);
  return Point{screen.x - b.left, screen.y - b.top};
}
// Whether x, y lies in the rectangle, or no more than `reach` pixels outside it.
inline bool Inside(const Rect& r, int x, int y, int reach = 0) {
  return x >= r.left - reach && x < r.left + r.width + reach && y >= r.top - reach &&
         y < r.top + r.height + reach;
}
// The square of the distance from x, y to the nearest pixel of the rectangle (0 inside it).
inline long GapSquared(const Rect& r, int x, int y) {
  const long dx = x < r.left ? r.left - x : x >= r.left + r.width ? x - (r.left + r.width - 1) : 0;
  const long dy = y < r.top ? r.top - y : y >= r.top + r.height ? y - (r.top + r.height - 1) : 0;
  return dx * dx + dy * dy;
}
// Whether x, y lies in the rectangle, or, for a coarse pointer's pen (Runtime::penReach), no
// farther from it than that reach.
inline bool WithinReach(const Rect& r, int x, int y, int reach) {
  return GapSquared(r, x, y) <= static_cast<long>(reach) * reach;
}
Canvas ScreenCanvas();
Canvas WindowCanvas(const Window& window);
// The draw window's canvas (the whole screen when there is none).
Canvas DrawCanvas();

void SetPixel(const Canvas& c, int x, int y, bool black);
void InvertPixel(const Canvas& c, int x, int y);
void FillRect(const Canvas& c, int left, int top, int width, int height, bool black);
void InvertRect(const Canvas& c, int left, int top, int width, int height);
void FrameRect(const Canvas& c, int left, int top, int width, int height, int thickness);
void HLine(const Canvas& c, int x, int y, int length);
void DrawLine(const Canvas& c, int x0, int y0, int x1, int y1);

// Visits every point of the straight line from a to b, both ends included, in order: the one
// line walk of the library (drawn lines, the pen's trail, hand-writing ink).
template <typename Visit>
void ForEachLinePoint(Point a, Point b, Visit visit) {
  int dx = b.x > a.x ? b.x - a.x : a.x - b.x, sx = a.x < b.x ? 1 : -1;
  int dy = -(b.y > a.y ? b.y - a.y : a.y - b.y), sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    visit(a.x, a.y);
    if (a.x == b.x && a.y == b.y) return;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      a.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      a.y += sy;
    }
  }
}

// Blackens the screen point (display orientation) as ink of the overlay, when it lies on the
// screen and is white.
void OverlayInk(InkOverlay& ink, Point screen);
// Puts every pixel the overlay's ink blackened back to white, and empties the overlay.
void TakeBackInk(InkOverlay& ink);
// A run of n pixels of a row, packed: read into `out` from bit `at` on (clipped pixels read
// white), or written from `in` from bit `at` on (only the visible pixels). A source is read one
// byte past its last pixel.
void ReadRow(const Canvas& c, int x, int y, int n, uint8_t* out, int at);
void WriteRow(const Canvas& c, int x, int y, int n, const uint8_t* in, int at);
// The bit within a byte at which a canvas point's screen pixel lies: a row kept from there
// goes back to that place a byte at a time.
inline int ScreenPhase(const Canvas& c, int x) {
  return (c.originX + x) & 7;
}
// A saved area of the canvas (off-screen pixels white), and one put back at left, top.
SavedBits SaveRect(const Canvas& c, int left, int top, int width, int height);
void RestoreRect(const Canvas& c, const SavedBits& bits, int left, int top);
void DrawBitmap(const Canvas& c, const Bitmap& bitmap, int left, int top);
// Draws characters cell by cell, each cell painted whole; returns the x after the last cell, or
// when the text runs past the clip's right edge, the x after the cell that reaches past it (the
// cells after it are not looked at).
int DrawText(const Canvas& c, const FontFace& face, const char* text, size_t length, int x, int y);
// The width of the cells of a text.
int TextWidth(const FontFace& face, const char* text, size_t length);

// A canvas like `c` drawing on `target` (a packed panel-sized surface) instead of the panel.
inline Canvas OnSurface(Canvas c, uint8_t* target) {
  c.target = target;
  return c;
}
// The panel rectangle a canvas's clip covers.
PanelRect ClipOnPanel(const Canvas& c);
// Copies the rectangle `r` of the packed surface `from` onto the panel.
void CopyToPanel(const uint8_t* from, const PanelRect& r);

// --- Events -----------------------------------------------------------------------------------
// The next event: the first queued one, or else the backend's next input (the pen's trail
// followed), a nil event when there is none to wait for.
EventRecord NextEvent();
// Queues a library event (control selected, form deactivated) or an input event.
void PostEvent(const EventRecord& event);
EventRecord MakeEvent(uint16_t type);
// Drops the pen's trail without drawing (the library closes).
void ForgetPenTrail();
// Shows the panel to the backend when it changed (before any wait for input).
void PresentIfChanged();
// For pen tracking: the next pen move or pen-up, from the queue or the backend; any other input
// that arrives meanwhile is queued. False when there is no more pen input to wait for.
bool NextTrackingEvent(EventRecord& event);

// Tracks the pen from a pen-down until the pen-up: `inside` says whether a screen point lies in
// the tracked area, `feedback` shows or hides the tracking feedback. Returns whether the pen
// went up inside (never for a cancelled stroke).
template <typename Inside, typename Feedback>
bool TrackPen(Point down, Inside inside, Feedback feedback) {
  bool shown = inside(down);
  if (shown) feedback(true);
  EventRecord ev;
  bool upInside = false;
  while (NextTrackingEvent(ev)) {
    bool in = inside(Point{ev.ePenX, ev.ePenY});
    if (in != shown) {
      feedback(in);
      shown = in;
    }
    if (ev.eType == kPenUpEvent) {
      upInside = in && !Rt().penCancelled;
      break;
    }
  }
  if (shown) feedback(false);
  return upInside;
}

}  // namespace penlib
