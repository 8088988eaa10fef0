// Drawing onto the panel: every pixel written in screen coordinates goes through the display
// orientation to its panel position.
#include <algorithm>
#include <cstdlib>

#include "penlib/core/library.h"
#include "penlib/ui/runtime.h"

namespace penlib {

const uint8_t* PanelPixels() {
  return Rt().panel.empty() ? nullptr : Rt().panel.data();
}

Canvas ScreenCanvas() {
  const Runtime& rt = Rt();
  Canvas c;
  c.clipRight = ScreenWidth(rt.displayOrientation);
  c.clipBottom = ScreenHeight(rt.displayOrientation);
  return c;
}

const Rect& BoundsOf(const Window& window) {
  return window.form ? window.form->bounds : window.bounds;
}

Canvas WindowCanvas(const Window& window) {
  Canvas c = ScreenCanvas();
  const Rect& b = BoundsOf(window);
  c.originX = b.left;
  c.originY = b.top;
  c.clipLeft = std::max(c.clipLeft, static_cast<int>(b.left));
  c.clipTop = std::max(c.clipTop, static_cast<int>(b.top));
  c.clipRight = std::min(c.clipRight, b.left + b.width);
  c.clipBottom = std::min(c.clipBottom, b.top + b.height);
  return c;
}

Canvas DrawCanvas() {
  Window* w = FindWindow(Rt().drawWindow);
  return w ? WindowCanvas(*w) : ScreenCanvas();
}

namespace {

// Panel index of a canvas point, or -1 when it is clipped.
long PanelIndex(const Canvas& c, int x, int y) {
  int sx = c.originX + x;
  int sy = c.originY + y;
  if (sx < c.clipLeft || sx >= c.clipRight || sy < c.clipTop || sy >= c.clipBottom) return -1;
  Point p = ScreenToPanel(Rt().displayOrientation, {sx, sy});
  if (p.x < 0 || p.x >= kPanelPixelsWide || p.y < 0 || p.y >= kPanelPixelsHigh) return -1;
  return static_cast<long>(p.y) * kPanelPixelsWide + p.x;
}

}  // namespace

namespace {

// RowSpan with the display orientation given, for drawing that looks the library's state up
// once for a whole rectangle.
bool RowSpanIn(uint8_t orientation, const Canvas& c, int y, int& x0, int& x1, long& index,
               long& step) {
  int sy = c.originY + y;
  if (sy < c.clipTop || sy >= c.clipBottom) return false;
  x0 = std::max(x0, c.clipLeft - c.originX);
  x1 = std::min(x1, c.clipRight - c.originX);
  if (x0 >= x1) return false;
  // The clip lies within the screen, so every point of the span maps onto the panel; the
  // mapping is linear, so one step along the screen row is a fixed step in the panel.
  int sx = c.originX + x0;
  Point p = ScreenToPanel(orientation, {sx, sy});
  Point q = ScreenToPanel(orientation, {sx + 1, sy});
  index = static_cast<long>(p.y) * kPanelPixelsWide + p.x;
  step = static_cast<long>(q.y - p.y) * kPanelPixelsWide + (q.x - p.x);
  return true;
}

}  // namespace

bool RowSpan(const Canvas& c, int y, int& x0, int& x1, long& index, long& step) {
  return RowSpanIn(Rt().displayOrientation, c, y, x0, x1, index, step);
}

void SetPixel(const Canvas& c, int x, int y, bool black) {
  long i = PanelIndex(c, x, y);
  if (i < 0) return;
  Runtime& rt = Rt();
  uint8_t v = black ? 1 : 0;
  if (rt.panel[static_cast<size_t>(i)] != v) {
    rt.panel[static_cast<size_t>(i)] = v;
    rt.dirty = true;
  }
}

void InvertPixel(const Canvas& c, int x, int y) {
  long i = PanelIndex(c, x, y);
  if (i < 0) return;
  Rt().panel[static_cast<size_t>(i)] ^= 1;
  Rt().dirty = true;
}

namespace {

// Applies `change` to every visible pixel of a rectangle, a row span at a time: the library's
// state is looked up once, and no pixel is clipped or turned on its own.
template <typename Change>
void ChangeRect(const Canvas& c, int left, int top, int width, int height, Change change) {
  Runtime& rt = Rt();
  uint8_t* panel = rt.panel.data();
  for (int y = top; y < top + height; ++y) {
    int x0 = left, x1 = left + width;
    long index = 0, step = 0;
    if (!RowSpanIn(rt.displayOrientation, c, y, x0, x1, index, step)) continue;
    for (int x = x0; x < x1; ++x, index += step) change(panel[index]);
    rt.dirty = true;
  }
}

}  // namespace

void FillRect(const Canvas& c, int left, int top, int width, int height, bool black) {
  uint8_t v = black ? 1 : 0;
  ChangeRect(c, left, top, width, height, [v](uint8_t& pixel) { pixel = v; });
}

void ReadRow(const Canvas& c, int x, int y, int n, uint8_t* out) {
  std::fill(out, out + n, 0);
  int x0 = x, x1 = x + n;
  long index = 0, step = 0;
  if (!RowSpan(c, y, x0, x1, index, step)) return;
  const uint8_t* panel = Rt().panel.data();
  for (int i = x0; i < x1; ++i, index += step) out[i - x] = panel[index];
}

void WriteRow(const Canvas& c, int x, int y, int n, const uint8_t* in) {
  int x0 = x, x1 = x + n;
  long index = 0, step = 0;
  if (!RowSpan(c, y, x0, x1, index, step)) return;
  Runtime& rt = Rt();
  uint8_t* panel = rt.panel.data();
  for (int i = x0; i < x1; ++i, index += step) panel[index] = in[i - x] ? 1 : 0;
  rt.dirty = true;
}

void InvertRect(const Canvas& c, int left, int top, int width, int height) {
  ChangeRect(c, left, top, width, height, [](uint8_t& pixel) { pixel ^= 1; });
}

void FrameRect(const Canvas& c, int left, int top, int width, int height, int thickness) {
  for (int t = 0; t < thickness; ++t) {
    int l = left + t, tp = top + t, w = width - 2 * t, h = height - 2 * t;
    if (w <= 0 || h <= 0) break;
    FillRect(c, l, tp, w, 1, true);
    FillRect(c, l, tp + h - 1, w, 1, true);
    FillRect(c, l, tp, 1, h, true);
    FillRect(c, l + w - 1, tp, 1, h, true);
  }
}

void HLine(const Canvas& c, int x, int y, int length) {
  FillRect(c, x, y, length, 1, true);
}

void DrawLine(const Canvas& c, int x0, int y0, int x1, int y1) {
  ForEachLinePoint({x0, y0}, {x1, y1}, [&](int x, int y) { SetPixel(c, x, y, true); });
}

void OverlayInk(InkOverlay& ink, Point screen) {
  Runtime& rt = Rt();
  const uint8_t o = rt.displayOrientation;
  if (screen.x < 0 || screen.y < 0 || screen.x >= ScreenWidth(o) || screen.y >= ScreenHeight(o)) {
    return;
  }
  const Point p = ScreenToPanel(o, screen);
  const size_t index = static_cast<size_t>(p.y) * kPanelPixelsWide + static_cast<size_t>(p.x);
  if (rt.panel[index]) return;
  rt.panel[index] = 1;
  rt.dirty = true;
  ink.blackened.push_back(index);
}

void TakeBackInk(InkOverlay& ink) {
  Runtime& rt = Rt();
  for (size_t index : ink.blackened) rt.panel[index] = 0;
  if (!ink.blackened.empty()) rt.dirty = true;
  ink.blackened.clear();
}

void DrawBitmap(const Canvas& c, const Bitmap& bitmap, int left, int top) {
  if (bitmap.pixels.size() < static_cast<size_t>(bitmap.width) * bitmap.height) return;
  for (int y = 0; y < bitmap.height; ++y) {
    WriteRow(c, left, top + y, bitmap.width,
             bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width);
  }
}

int DrawText(const Canvas& c, const FontFace& face, const char* text, size_t length, int x, int y) {
  if (!face.data || !text) return x;
  // Only what the clip shows is walked: the cell rows inside it, the cells that reach into it,
  // and no cell after the first one past its right edge, so a text costs what is seen of it.
  const int clipLeft = c.clipLeft - c.originX, clipRight = c.clipRight - c.originX;
  const int firstRow = std::max(0, c.clipTop - c.originY - y);
  const int endRow = std::min(face.pixelHeight, c.clipBottom - c.originY - y);
  for (size_t i = 0; i < length && x < clipRight; ++i) {
    uint8_t ch = static_cast<uint8_t>(text[i]);
    if (ch < face.firstChar || ch > face.lastChar) ch = face.defaultChar;
    int w = face.CharWidth(ch);
    if (x + w > clipLeft) {
      // The cell is painted whole, one row span at a time.
      uint8_t row[256];
      for (int gy = firstRow; gy < endRow; ++gy) {
        for (int gx = 0; gx < w; ++gx) row[gx] = face.GlyphPixel(ch, gx, gy) ? 1 : 0;
        WriteRow(c, x, y + gy, w, row);
      }
    }
    x += w;
  }
  return x;
}

}  // namespace penlib
