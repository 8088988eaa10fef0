// What the library needs of the display and the pen digitiser. The host provides it: a window
// on a desktop, or a script of pen input without any display.
#pragma once

#include <cstdint>
#include <cstring>

namespace penlib {

struct InputEvent {
  // kPenCancel: the system took the pointer away in the middle of a stroke (a palm, an edge
  // gesture, a long press the browser kept): the stroke ends there as a pen-up that selects
  // nothing, and what it wrote in a hand-writing field is taken back unread.
  enum class Type { kNone, kPenDown, kPenMove, kPenUp, kKey, kPenCancel };
  Type type = Type::kNone;
  // Digitiser point on the panel as delivered: x 0..639 to the right, y 0..399 down, whatever
  // the orientation the library has set.
  int x = 0;
  int y = 0;
  // kKey: a character code (32..126) or one of the named keys.
  int key = 0;
  // kPenDown from a coarse pointer (a finger): how many panel pixels about 2 mm of the screen
  // span. A tap that misses every control by at most that much is a tap on the nearest one,
  // and the control it presses answers that far around it. 0 for a fine pointer (the pen, a
  // mouse), which takes only what it touches.
  int reach = 0;
};

enum NamedKey : int {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEscape = 27,
};

constexpr int kPanelPixelsWide = 640;
constexpr int kPanelPixelsHigh = 400;
// The panel packed as the display holds it: one bit a pixel, eight pixels a byte with the
// leftmost in the most significant bit, 80 bytes a row.
constexpr int kPanelRowBytes = kPanelPixelsWide / 8;
constexpr int kPanelBytes = kPanelRowBytes * kPanelPixelsHigh;

// Whether pixel x, y of a packed panel is black.
inline bool PanelInk(const uint8_t* panel, int x, int y) {
  return (panel[y * kPanelRowBytes + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// A rectangle of panel pixels: x0, y0 its top left pixel, x1, y1 just past its bottom right
// one; empty when x0 >= x1 or y0 >= y1.
struct PanelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
  // The smallest rectangle holding both.
  void Add(const PanelRect& r) {
    if (r.Empty()) return;
    if (Empty()) {
      *this = r;
      return;
    }
    x0 = x0 < r.x0 ? x0 : r.x0;
    y0 = y0 < r.y0 ? y0 : r.y0;
    x1 = x1 > r.x1 ? x1 : r.x1;
    y1 = y1 > r.y1 ? y1 : r.y1;
  }
};
constexpr PanelRect kWholePanel{0, 0, kPanelPixelsWide, kPanelPixelsHigh};

// The bytes of the packed panel `from` that hold the rectangle `r` (a rectangle within the
// panel), copied into the packed panel `to`: what a backend keeps of a present.
inline void CopyPanelRect(const uint8_t* from, uint8_t* to, const PanelRect& r) {
  if (r.Empty()) return;
  const int first = r.x0 >> 3, bytes = ((r.x1 - 1) >> 3) - first + 1;
  if (bytes == kPanelRowBytes) {
    std::memcpy(to + r.y0 * kPanelRowBytes, from + r.y0 * kPanelRowBytes,
                static_cast<size_t>(r.Height()) * kPanelRowBytes);
    return;
  }
  for (int y = r.y0; y < r.y1; ++y) {
    const int at = y * kPanelRowBytes + first;
    std::memcpy(to + at, from + at, static_cast<size_t>(bytes));
  }
}

class Backend {
 public:
  virtual ~Backend() = default;

  // The panel as delivered, packed as the display holds it (kPanelBytes, rows top to bottom),
  // and the rectangle of it that changed since the last present: the whole panel at the first
  // present of a library opened afresh. Outside `changed` the panel is as last presented, so a
  // backend need take only that rectangle (the whole bytes that hold it). The library calls
  // this before it waits for input whenever the panel changed, so the backend always holds
  // what the panel shows while it waits; `panel` is valid during the call only.
  virtual void Present(const uint8_t* panel, const PanelRect& changed) = 0;

  // Waits for the next input, at most timeoutMs milliseconds (negative: no limit). Returns
  // false when the time ran out. A backend whose input has ended for good (a script used up
  // while the library waits without limit) ends the run itself.
  virtual bool WaitInput(InputEvent& event, int timeoutMs) = 0;

  // Milliseconds since the backend started (virtual time when there is no display).
  virtual uint32_t NowMs() = 0;

  // The library set the display's orientation (0 landscape, 1 portrait, 2 turned over for the
  // left hand), each time it sets one. The panel's pixels are delivered as before; a backend
  // with a window may tell its user how to turn the view. Nothing by default.
  virtual void OrientationSet(int orientation) { (void)orientation; }

  // A hand-written entry in the character field `fieldId` was read and taken (its characters
  // went into the field), or declined (not read with confidence; nothing was taken). What was
  // written is not told.
  virtual void NoteHandwritingEntry(uint16_t fieldId, bool taken) {
    (void)fieldId;
    (void)taken;
  }
};

}  // namespace penlib
