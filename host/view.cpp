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
  int vw = ViewWidth(r);
  int vh = ViewHeight(r);
  pixels.resize(static_cast<size_t>(vw) * static_cast<size_t>(vh));
  for (int vy = 0; vy < vh; ++vy) {
    for (int vx = 0; vx < vw; ++vx) {
      PanelPoint p = ViewToPanel(r, vx, vy);
      pixels[static_cast<size_t>(vy) * static_cast<size_t>(vw) + static_cast<size_t>(vx)] =
          panel[static_cast<size_t>(p.y) * kW + static_cast<size_t>(p.x)] ? kInk : kPaper;
    }
  }
}

}  // namespace view
