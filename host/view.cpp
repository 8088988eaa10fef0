#include "host/view.h"

#include <algorithm>
#include <cmath>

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

Layout Fit(Rotation r, int roomWidth, int roomHeight, FitMode mode, int forcedScale) {
  const int vw = ViewWidth(r);
  const int vh = ViewHeight(r);
  const int fits = std::max(0, std::min(roomWidth / vw, roomHeight / vh));
  Layout l;
  l.scale = std::max(1, forcedScale > 0 ? std::min(forcedScale, fits) : fits);
  bool whole = mode == FitMode::kInteger || forcedScale > 0 || roomWidth < 1 || roomHeight < 1;
  if (!whole && fits >= 1) {
    // The share of the room's limiting side the whole scale fills.
    double fill = std::max(static_cast<double>(vw * fits) / roomWidth,
                           static_cast<double>(vh * fits) / roomHeight);
    whole = fill >= kWholeScaleFill;
  }
  if (whole) {
    l.width = vw * l.scale;
    l.height = vh * l.scale;
  } else {
    // The limiting side fills the room; the other keeps the proportions, to the nearest pixel.
    const int64_t w = roomWidth, h = roomHeight;
    if (w * vh <= h * vw) {
      l.width = roomWidth;
      l.height = static_cast<int>(std::min<int64_t>(h, (2 * w * vh + vw) / (2 * vw)));
      l.scale = (roomWidth + vw - 1) / vw;
    } else {
      l.height = roomHeight;
      l.width = static_cast<int>(std::min<int64_t>(w, (2 * h * vw + vh) / (2 * vh)));
      l.scale = (roomHeight + vh - 1) / vh;
    }
    l.scale = std::max(1, l.scale);
    l.sharp = true;
  }
  l.left = (roomWidth - l.width) / 2;
  l.top = (roomHeight - l.height) / 2;
  return l;
}

int DevicePixels(double cssPixels, double devicePixelRatio) {
  return static_cast<int>(std::floor(cssPixels * devicePixelRatio + 1e-6));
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

PanelPoint DeviceToView(Rotation r, const Layout& layout, double deviceX, double deviceY) {
  const int vw = ViewWidth(r), vh = ViewHeight(r);
  const double w = layout.width > 0 ? layout.width : vw * layout.scale;
  const double h = layout.height > 0 ? layout.height : vh * layout.scale;
  // Clamped before it is turned into an int: a point far outside is still on the edge.
  double u = std::clamp(std::floor((deviceX - layout.left) * vw / w), 0.0, vw - 1.0);
  double v = std::clamp(std::floor((deviceY - layout.top) * vh / h), 0.0, vh - 1.0);
  return {static_cast<int>(u), static_cast<int>(v)};
}

PanelPoint DeviceToPanel(Rotation r, const Layout& layout, double deviceX, double deviceY) {
  PanelPoint v = DeviceToView(r, layout, deviceX, deviceY);
  return ViewToPanel(r, v.x, v.y);
}

PanelPoint WindowToPanel(Rotation r, const Layout& layout, int windowX, int windowY) {
  return DeviceToPanel(r, layout, windowX + 0.5, windowY + 0.5);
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
