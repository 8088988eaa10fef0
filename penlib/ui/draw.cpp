// Drawing onto the panel, packed one bit a pixel as the display holds it: every rectangle in
// screen coordinates is turned by the canvas's orientation into a rectangle of the panel and
// filled a byte at a time; rows of pixels (glyphs, pictures, saved areas) are written a byte at a
// time where the screen's rows lie along the panel's (landscape, and turned over with the bits
// of each byte reversed), and pixel by pixel down the panel's columns in portrait.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "penlib/core/library.h"
#include "penlib/ui/bits.h"
#include "penlib/ui/runtime.h"

namespace penlib {

namespace {

uint8_t* Target(const Canvas& c) {
  return c.target ? c.target : Rt().panel.data();
}

uint8_t* Row(uint8_t* surface, int y) {
  return surface + static_cast<size_t>(y) * kPanelRowBytes;
}

void Changed(const Canvas& c, const PanelRect& r) {
  if (!c.target) Rt().changed.Add(r);
}

// The panel rectangle of a screen rectangle (right, bottom exclusive) in orientation o.
PanelRect ToPanel(uint8_t o, int sx0, int sy0, int sx1, int sy1) {
  switch (o) {
    case kOrientationPortrait:
      return {sy0, kPanelPixelsHigh - sx1, sy1, kPanelPixelsHigh - sx0};
    case kOrientationTurned:
      return {kPanelPixelsWide - sx1, kPanelPixelsHigh - sy1, kPanelPixelsWide - sx0,
              kPanelPixelsHigh - sy0};
    default:
      return {sx0, sy0, sx1, sy1};
  }
}

// The screen rectangle of a canvas rectangle, clipped. False when nothing of it is visible.
bool ClipRect(const Canvas& c, int left, int top, int width, int height, int& sx0, int& sy0,
              int& sx1, int& sy1) {
  sx0 = std::max(c.originX + left, c.clipLeft);
  sy0 = std::max(c.originY + top, c.clipTop);
  sx1 = std::min(c.originX + left + width, c.clipRight);
  sy1 = std::min(c.originY + top + height, c.clipBottom);
  return sx0 < sx1 && sy0 < sy1;
}

// The bits of src [from, from + n) in the opposite order, into dst from bit `at` on, where `at`
// is chosen so that each source byte becomes one destination byte with its bits reversed.
void Reversed(const uint8_t* src, long from, int n, uint8_t* dst, int& at) {
  const long end = from + n;
  at = static_cast<int>((-end) & 7);
  const long firstByte = from >> 3, lastByte = (end - 1) >> 3;
  for (long b = firstByte; b <= lastByte; ++b) dst[lastByte - b] = bits::kReversed[src[b]];
  dst[lastByte - firstByte + 1] = 0;
}

constexpr int kSpanBytes = kPanelRowBytes + 8;

}  // namespace

const uint8_t* PanelBits() {
  return Rt().panel.empty() ? nullptr : Rt().panel.data();
}

bool PanelPixel(int x, int y) {
  return bits::Get(Row(Rt().panel.data(), y), x);
}

std::vector<uint8_t> UnpackedPanel() {
  std::vector<uint8_t> out(static_cast<size_t>(kPanelPixelsWide) * kPanelPixelsHigh);
  for (int y = 0; y < kPanelPixelsHigh; ++y) {
    for (int x = 0; x < kPanelPixelsWide; ++x) {
      out[static_cast<size_t>(y) * kPanelPixelsWide + static_cast<size_t>(x)] = PanelPixel(x, y);
    }
  }
  return out;
}

void PanelChanged(const PanelRect& r) {
  Rt().changed.Add(r);
}

Canvas ScreenCanvas() {
  const Runtime& rt = Rt();
  Canvas c;
  c.orientation = rt.displayOrientation;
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

PanelRect ClipOnPanel(const Canvas& c) {
  if (c.clipLeft >= c.clipRight || c.clipTop >= c.clipBottom) return PanelRect{};
  return ToPanel(c.orientation, c.clipLeft, c.clipTop, c.clipRight, c.clipBottom);
}

void CopyToPanel(const uint8_t* from, const PanelRect& r) {
  if (r.Empty()) return;
  uint8_t* panel = Rt().panel.data();
  const int first = r.x0 >> 3, bytes = ((r.x1 - 1) >> 3) - first + 1;
  for (int y = r.y0; y < r.y1; ++y) {
    const size_t at = static_cast<size_t>(y) * kPanelRowBytes + static_cast<size_t>(first);
    if (bytes >= 2 && (r.x0 & 7) == 0 && (r.x1 & 7) == 0) {
      std::memcpy(panel + at, from + at, static_cast<size_t>(bytes));
    } else {
      bits::Blit(panel + static_cast<size_t>(y) * kPanelRowBytes, r.x0,
                 from + static_cast<size_t>(y) * kPanelRowBytes, r.x0, r.x1 - r.x0,
                 bits::Op::kCopy);
    }
  }
  PanelChanged(r);
}

namespace {

// Screen point of the canvas to panel point; false when it is clipped.
bool PanelPoint(const Canvas& c, int x, int y, Point& p) {
  const int sx = c.originX + x, sy = c.originY + y;
  if (sx < c.clipLeft || sx >= c.clipRight || sy < c.clipTop || sy >= c.clipBottom) return false;
  p = ScreenToPanel(c.orientation, {sx, sy});
  return p.x >= 0 && p.x < kPanelPixelsWide && p.y >= 0 && p.y < kPanelPixelsHigh;
}

// Fills, clears or inverts every visible pixel of a canvas rectangle.
void ChangeRect(const Canvas& c, int left, int top, int width, int height, bits::Op op) {
  int sx0, sy0, sx1, sy1;
  if (!ClipRect(c, left, top, width, height, sx0, sy0, sx1, sy1)) return;
  const PanelRect r = ToPanel(c.orientation, sx0, sy0, sx1, sy1);
  uint8_t* surface = Target(c);
  if (r.x0 == 0 && r.x1 == kPanelPixelsWide) {
    // Whole rows lie one after another: one run of bytes.
    bits::Fill(Row(surface, r.y0), 0, kPanelPixelsWide * (r.y1 - r.y0), op);
  } else {
    for (int y = r.y0; y < r.y1; ++y) bits::Fill(Row(surface, y), r.x0, r.x1 - r.x0, op);
  }
  Changed(c, r);
}

// A span of a screen row after clipping: its canvas x, its screen x and y, its length.
struct Span {
  int x = 0, sx = 0, sy = 0, n = 0;
};

bool ClipSpan(const Canvas& c, int x, int y, int n, Span& s) {
  const int sy = c.originY + y;
  if (sy < c.clipTop || sy >= c.clipBottom) return false;
  const int sx0 = std::max(c.originX + x, c.clipLeft);
  const int sx1 = std::min(c.originX + x + n, c.clipRight);
  if (sx0 >= sx1) return false;
  s = Span{sx0 - c.originX, sx0, sy, sx1 - sx0};
  return true;
}

// Writes the visible span `s` of a screen row from bits of `in` starting at bit `from`.
void WriteSpan(const Canvas& c, uint8_t* surface, const Span& s, const uint8_t* in, long from,
               bits::Op op) {
  switch (c.orientation) {
    case kOrientationTurned: {
      uint8_t reversed[kSpanBytes];
      int at = 0;
      // Taken to a byte boundary first when the source lies elsewhere within its bytes.
      uint8_t placed[kSpanBytes];
      const int phase = s.sx & 7;
      if ((from & 7) != phase) {
        std::memset(placed, 0, sizeof placed);
        bits::Blit(placed, phase, in, from, s.n, bits::Op::kCopy);
        placed[(phase + s.n - 1) / 8 + 1] = 0;
        in = placed;
        from = phase;
      }
      Reversed(in, from, s.n, reversed, at);
      bits::Blit(Row(surface, kPanelPixelsHigh - 1 - s.sy), kPanelPixelsWide - s.sx - s.n, reversed,
                 at, s.n, op);
      break;
    }
    case kOrientationPortrait:
      for (int i = 0; i < s.n; ++i) {
        uint8_t* row = Row(surface, kPanelPixelsHigh - 1 - s.sx - i);
        const bool black = bits::Get(in, static_cast<int>(from + i));
        if (op == bits::Op::kCopy) {
          bits::Put(row, s.sy, black);
        } else if (black) {
          bits::Put(row, s.sy, op == bits::Op::kOr || !bits::Get(row, s.sy));
        }
      }
      break;
    default:
      bits::Blit(Row(surface, s.sy), s.sx, in, from, s.n, op);
  }
}

PanelRect SpanOnPanel(const Canvas& c, const Span& s) {
  return ToPanel(c.orientation, s.sx, s.sy, s.sx + s.n, s.sy + 1);
}

}  // namespace

void SetPixel(const Canvas& c, int x, int y, bool black) {
  Point p;
  if (!PanelPoint(c, x, y, p)) return;
  uint8_t* row = Row(Target(c), p.y);
  if (bits::Get(row, p.x) != black) {
    bits::Put(row, p.x, black);
    Changed(c, PanelRect{p.x, p.y, p.x + 1, p.y + 1});
  }
}

void InvertPixel(const Canvas& c, int x, int y) {
  Point p;
  if (!PanelPoint(c, x, y, p)) return;
  uint8_t* row = Row(Target(c), p.y);
  bits::Put(row, p.x, !bits::Get(row, p.x));
  Changed(c, PanelRect{p.x, p.y, p.x + 1, p.y + 1});
}

void FillRect(const Canvas& c, int left, int top, int width, int height, bool black) {
  ChangeRect(c, left, top, width, height, black ? bits::Op::kSet : bits::Op::kClear);
}

void InvertRect(const Canvas& c, int left, int top, int width, int height) {
  ChangeRect(c, left, top, width, height, bits::Op::kXor);
}

void ReadRow(const Canvas& c, int x, int y, int n, uint8_t* out, int at) {
  if (n <= 0) return;
  bits::Fill(out, at, n, bits::Op::kClear);
  Span s;
  if (!ClipSpan(c, x, y, n, s)) return;
  uint8_t* surface = Target(c);
  const int to = at + (s.x - x);
  switch (c.orientation) {
    case kOrientationTurned: {
      uint8_t reversed[kSpanBytes];
      int from = 0;
      Reversed(Row(surface, kPanelPixelsHigh - 1 - s.sy), kPanelPixelsWide - s.sx - s.n, s.n,
               reversed, from);
      bits::Blit(out, to, reversed, from, s.n, bits::Op::kCopy);
      break;
    }
    case kOrientationPortrait:
      for (int i = 0; i < s.n; ++i) {
        bits::Put(out, to + i, bits::Get(Row(surface, kPanelPixelsHigh - 1 - s.sx - i), s.sy));
      }
      break;
    default:
      bits::Blit(out, to, Row(surface, s.sy), s.sx, s.n, bits::Op::kCopy);
  }
}

void WriteRow(const Canvas& c, int x, int y, int n, const uint8_t* in, int at) {
  Span s;
  if (!ClipSpan(c, x, y, n, s)) return;
  WriteSpan(c, Target(c), s, in, at + (s.x - x), bits::Op::kCopy);
  Changed(c, SpanOnPanel(c, s));
}

SavedBits SaveRect(const Canvas& c, int left, int top, int width, int height) {
  SavedBits bits;
  bits.width = width;
  bits.height = height;
  bits.phase = ScreenPhase(c, left);
  bits.rowBytes = (bits.phase + width + 7) / 8 + 1;
  bits.rows.assign(static_cast<size_t>(bits.rowBytes) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    ReadRow(c, left, top + y, width, bits.rows.data() + static_cast<size_t>(y) * bits.rowBytes,
            bits.phase);
  }
  return bits;
}

void RestoreRect(const Canvas& c, const SavedBits& bits, int left, int top) {
  for (int y = 0; y < bits.height; ++y) {
    WriteRow(c, left, top + y, bits.width,
             bits.rows.data() + static_cast<size_t>(y) * bits.rowBytes, bits.phase);
  }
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
  uint8_t* row = Row(rt.panel.data(), p.y);
  if (bits::Get(row, p.x)) return;
  bits::Put(row, p.x, true);
  rt.changed.Add(PanelRect{p.x, p.y, p.x + 1, p.y + 1});
  ink.blackened.push_back(static_cast<size_t>(p.y) * kPanelPixelsWide + static_cast<size_t>(p.x));
}

void TakeBackInk(InkOverlay& ink) {
  Runtime& rt = Rt();
  PanelRect taken;
  for (size_t index : ink.blackened) {
    const int x = static_cast<int>(index % kPanelPixelsWide);
    const int y = static_cast<int>(index / kPanelPixelsWide);
    bits::Put(Row(rt.panel.data(), y), x, false);
    taken.Add(PanelRect{x, y, x + 1, y + 1});
  }
  rt.changed.Add(taken);
  ink.blackened.clear();
}

void DrawBitmap(const Canvas& c, const Bitmap& bitmap, int left, int top) {
  const size_t area = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
  const bool packed = bitmap.rowBytes == (bitmap.width + 7) / 8 &&
                      bitmap.rows.size() > static_cast<size_t>(bitmap.rowBytes) * bitmap.height;
  if (!packed && bitmap.pixels.size() < area) return;
  int sx0, sy0, sx1, sy1;
  if (!ClipRect(c, left, top, bitmap.width, bitmap.height, sx0, sy0, sx1, sy1)) return;
  std::vector<uint8_t> row;
  if (!packed) row.resize(static_cast<size_t>(bitmap.width + 7) / 8 + 1);
  for (int y = sy0 - c.originY - top; y < sy1 - c.originY - top; ++y) {
    const uint8_t* in = nullptr;
    if (packed) {
      in = bitmap.rows.data() + static_cast<size_t>(y) * static_cast<size_t>(bitmap.rowBytes);
    } else {
      // A picture made with one byte a pixel is packed a row at a time.
      std::fill(row.begin(), row.end(), 0);
      const uint8_t* px = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
      for (int x = 0; x < bitmap.width; ++x) bits::Put(row.data(), x, px[x] != 0);
      in = row.data();
    }
    WriteRow(c, left, top + y, bitmap.width, in, 0);
  }
}

int TextWidth(const FontFace& face, const char* text, size_t length) {
  if (!face.packed || !text) return 0;
  const GlyphRows& g = *face.packed;
  if (g.fixedPitch) return static_cast<int>(length) * g.glyphs[0].width;
  int w = 0;
  for (size_t i = 0; i < length; ++i) w += g.glyphs[static_cast<uint8_t>(text[i])].width;
  return w;
}

int DrawText(const Canvas& c, const FontFace& face, const char* text, size_t length, int x, int y) {
  if (!face.data || !text || !face.packed) return x;
  const GlyphRows& g = *face.packed;
  auto width = [&](size_t i) {
    return static_cast<int>(g.glyphs[static_cast<uint8_t>(text[i])].width);
  };
  // Only what the clip shows is walked: the cell rows inside it, the cells that reach into it,
  // and no cell after the first one past its right edge, so a text costs what is seen of it.
  const int height = face.pixelHeight;
  const int sy = c.originY + y;
  const int r0 = std::max(0, c.clipTop - sy), r1 = std::min(height, c.clipBottom - sy);
  const int vx0 = c.clipLeft - c.originX, vx1 = c.clipRight - c.originX;
  const int before = std::min(vx0, vx1);
  size_t i = 0;
  int cx = x;
  if (g.fixedPitch) {
    const int w = g.glyphs[0].width;
    if (w > 0 && cx + w <= before) {
      const size_t skip = std::min(length, static_cast<size_t>((before - cx) / w));
      i = skip;
      cx += static_cast<int>(skip) * w;
    }
  } else {
    while (i < length && cx + width(i) <= before) cx += width(i++);
  }
  const size_t first = i;
  const int firstX = cx;
  while (i < length && cx < vx1) cx += width(i++);
  const size_t end = i;
  const int endX = cx;
  const int after = endX;
  const int n = endX - firstX;
  if (n <= 0 || r0 >= r1 || vx0 >= vx1) return after;
  // The visible part of the cells' rows, clipped once for them all.
  Span span;
  if (!ClipSpan(c, firstX, y + r0, n, span)) return after;
  const uint8_t* lines = nullptr;
  size_t lineBytes = 0;
  long from = 0;
  alignas(8) uint8_t small[4 * kSpanBytes];
  if (end - first == 1) {
    // One cell: its rows are the glyph's own.
    const GlyphRows::Glyph& glyph = g.glyphs[static_cast<uint8_t>(text[first])];
    lineBytes = glyph.rowBytes;
    lines = g.rows.data() + glyph.offset + static_cast<size_t>(r0) * lineBytes;
    from = span.x - firstX;
  } else {
    // Each row of the visible cells is put together a byte at a time from the glyphs' rows, at
    // the place within a byte where it lands on the screen, and written whole.
    const int phase = ScreenPhase(c, firstX);
    lineBytes = static_cast<size_t>(phase + n + 7) / 8 + 1;
    const size_t rows = static_cast<size_t>(r1 - r0);
    uint8_t* built = small;
    if (lineBytes * rows + 8 > sizeof small) {
      std::vector<uint8_t>& scratch = Rt().textRows;
      if (scratch.size() < lineBytes * rows + 8) scratch.resize(lineBytes * rows + 8);
      built = scratch.data();
    }
    // Cleared eight bytes at a time (a short text's few rows need no call).
    const size_t total = (lineBytes * rows + 7) / 8 * 8;
    for (size_t i = 0; i < total; i += 8) std::memset(built + i, 0, 8);
    int at = phase;
    for (size_t k = first; k < end; ++k) {
      const GlyphRows::Glyph& glyph = g.glyphs[static_cast<uint8_t>(text[k])];
      const uint8_t* src = g.rows.data() + glyph.offset + static_cast<size_t>(r0) * glyph.rowBytes;
      uint8_t* dst = built + (at >> 3);
      const int shift = at & 7;
      for (size_t r = 0; r < rows; ++r, dst += lineBytes, src += glyph.rowBytes) {
        for (int b = 0; b < glyph.rowBytes; ++b) {
          dst[b] |= static_cast<uint8_t>(src[b] >> shift);
          dst[b + 1] |= static_cast<uint8_t>(src[b] << (8 - shift));
        }
      }
      at += glyph.width;
    }
    lines = built;
    from = phase + (span.x - firstX);
  }
  uint8_t* surface = Target(c);
  if (c.orientation == kOrientationLandscape) {
    bits::BlitRowsAs<bits::Op::kCopy>(Row(surface, sy + r0), kPanelRowBytes, span.sx, lines,
                                      static_cast<long>(lineBytes), from, span.n, r1 - r0);
  } else {
    const uint8_t* line = lines;
    for (int gy = r0; gy < r1; ++gy, line += lineBytes) {
      span.sy = sy + gy;
      WriteSpan(c, surface, span, line, from, bits::Op::kCopy);
    }
  }
  Changed(c, ToPanel(c.orientation, span.sx, sy + r0, span.sx + span.n, sy + r1));
  return after;
}

}  // namespace penlib
