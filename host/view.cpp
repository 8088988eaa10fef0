#include "host/view.h"

#include <algorithm>

#include "penlib/backend.h"

namespace view {
namespace {

constexpr int kW = penlib::kPanelPixelsWide;
constexpr int kH = penlib::kPanelPixelsHigh;
constexpr uint32_t kInk = 0xFF000000;
constexpr uint32_t kPaper = 0xFFFFFFFF;

}  // namespace

int ViewWidth(Rotation r) {
  return r.Sideways() ? kH : kW;
}

int ViewHeight(Rotation r) {
  return r.Sideways() ? kW : kH;
}

Layout Fit(Rotation r, int windowWidth, int windowHeight, int maxScale) {
  Layout l;
  int vw = ViewWidth(r);
  int vh = ViewHeight(r);
  l.scale = std::max(1, std::min({maxScale, windowWidth / vw, windowHeight / vh}));
  l.left = (windowWidth - vw * l.scale) / 2;
  l.top = (windowHeight - vh * l.scale) / 2;
  return l;
}

PanelPoint ViewToPanel(Rotation r, int vx, int vy) {
  vx = std::clamp(vx, 0, ViewWidth(r) - 1);
  vy = std::clamp(vy, 0, ViewHeight(r) - 1);
  switch (r.quarters) {
    case 1:  // turned clockwise: the panel's left edge is at the top
      return {vy, kH - 1 - vx};
    case 2:
      return {kW - 1 - vx, kH - 1 - vy};
    case 3:  // turned counter-clockwise: the panel's left edge is at the bottom
      return {kW - 1 - vy, vx};
    default:
      return {vx, vy};
  }
}

PanelPoint WindowToPanel(Rotation r, const Layout& layout, int windowX, int windowY) {
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  return ViewToPanel(r, floorDiv(windowX - layout.left, layout.scale),
                     floorDiv(windowY - layout.top, layout.scale));
}

void Render(Rotation r, const uint8_t* panel, std::vector<uint32_t>& pixels) {
  RenderRect(r, panel, Rect{0, 0, ViewWidth(r), ViewHeight(r)}, pixels);
}

void RenderRect(Rotation r, const uint8_t* panel, const Rect& rect, std::vector<uint32_t>& pixels) {
  pixels.resize(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h));
  uint32_t* out = pixels.data();
  for (int vy = rect.y; vy < rect.y + rect.h; ++vy) {
    for (int vx = rect.x; vx < rect.x + rect.w; ++vx) {
      PanelPoint p = ViewToPanel(r, vx, vy);
      *out++ = panel[static_cast<size_t>(p.y) * kW + static_cast<size_t>(p.x)] ? kInk : kPaper;
    }
  }
}

Rect RowsInView(Rotation r, int top, int bottom) {
  int n = bottom - top + 1;
  switch (r.quarters) {
    case 1:  // panel row y is picture column kH - 1 - y
      return Rect{kH - 1 - bottom, 0, n, kW};
    case 2:
      return Rect{0, kH - 1 - bottom, kW, n};
    case 3:  // panel row y is picture column y
      return Rect{top, 0, n, kW};
    default:
      return Rect{0, top, kW, n};
  }
}

StartScale FitScale(Rotation r, int requested, int usableWidth, int usableHeight) {
  int fits = std::min(usableWidth / ViewWidth(r), usableHeight / ViewHeight(r));
  StartScale s;
  int want = requested > 0 ? requested : kMaxScale;
  s.scale = std::max(1, std::min(want, fits));
  s.lowered = requested > 0 && s.scale < requested;
  return s;
}

}  // namespace view
