// What the library needs of the display and the pen digitiser. The host provides it: a window
// on a desktop, or a script of pen input without any display.
#pragma once

#include <cstdint>

namespace penlib {

struct InputEvent {
  enum class Type { kNone, kPenDown, kPenMove, kPenUp, kKey };
  Type type = Type::kNone;
  // Digitiser point on the panel as delivered: x 0..639 to the right, y 0..399 down, whatever
  // the orientation the library has set.
  int x = 0;
  int y = 0;
  // kKey: a character code (32..126) or one of the named keys.
  int key = 0;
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

class Backend {
 public:
  virtual ~Backend() = default;

  // The panel as delivered: 640 x 400, one byte a pixel (1 black, 0 white), rows top to
  // bottom. The library calls this before it waits for input whenever the panel changed, so
  // the backend always holds what the panel shows while it waits.
  virtual void Present(const uint8_t* panel) = 0;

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
