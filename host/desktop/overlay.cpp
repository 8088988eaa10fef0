// The key help's framed box drawn into a copy of the panel, each glyph pixel placed through the
// view's turn (its lines come from the table of the visitor's keys, host/core/visitor_keys.h).
// Used by the window backend when F1 is pressed.
#include "host/desktop/overlay.h"

#include <algorithm>

#include "penlib/backend.h"
#include "penlib/rsc/font.h"

namespace overlay {

namespace {

constexpr int kPadding = 12;
constexpr int kFrame = 2;

}  // namespace

void DrawBox(view::Rotation r, const std::vector<std::string>& lines, uint8_t* panel) {
  penlib::FontFace font;
  if (!penlib::ParseFont(penlib::SystemFontData(), penlib::SystemFontSize(), font, nullptr)) {
    return;
  }
  const int lineHeight = font.pixelHeight;
  int textWidth = 0;
  for (const std::string& line : lines) {
    int w = 0;
    for (char c : line) w += font.CharWidth(static_cast<uint8_t>(c));
    textWidth = std::max(textWidth, w);
  }
  const int vw = view::ViewWidth(r), vh = view::ViewHeight(r);
  const int boxW = std::min(vw, textWidth + 2 * (kPadding + kFrame));
  const int boxH =
      std::min(vh, static_cast<int>(lines.size()) * lineHeight + 2 * (kPadding + kFrame));
  const int left = (vw - boxW) / 2, top = (vh - boxH) / 2;
  // Every point is drawn where the view shows it, so the box reads upright.
  auto put = [&](int x, int y, bool ink) {
    if (x < left || y < top || x >= left + boxW || y >= top + boxH) return;
    view::PanelPoint p = view::ViewToPanel(r, x, y);
    uint8_t& byte = panel[p.y * penlib::kPanelRowBytes + (p.x >> 3)];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (p.x & 7));
    byte = static_cast<uint8_t>(ink ? byte | bit : byte & ~bit);
  };
  for (int y = top; y < top + boxH; ++y) {
    for (int x = left; x < left + boxW; ++x) {
      bool frame = x < left + kFrame || y < top + kFrame || x >= left + boxW - kFrame ||
                   y >= top + boxH - kFrame;
      put(x, y, frame);
    }
  }
  int y = top + kFrame + kPadding;
  for (const std::string& line : lines) {
    int x = left + kFrame + kPadding;
    for (char ch : line) {
      uint8_t c = static_cast<uint8_t>(ch);
      int w = font.CharWidth(c);
      for (int gy = 0; gy < lineHeight; ++gy) {
        for (int gx = 0; gx < w; ++gx) {
          if (font.GlyphPixel(c, gx, gy)) put(x + gx, y + gy, true);
        }
      }
      x += w;
    }
    y += lineHeight;
  }
}

}  // namespace overlay
