// The view's arithmetic: the turned picture's size, the fit of a scale into the room, points from
// window, device or view back to the panel, and the rendering of the panel (whole or a rectangle)
// into turned pixels, sharp or through ScaledPicture's blending. Used by the window backend, its
// presenter, the overlay, the web page's backend and the view tests.
#include "host/core/view.h"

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
      *out++ = penlib::PanelInk(panel, p.x, p.y) ? kInk : kPaper;
    }
  }
}

Rect RowsInView(Rotation r, int top, int bottom) {
  return PanelRectInView(r, Rect{0, top, kW, bottom - top + 1});
}

Rect PanelRectInView(Rotation r, const Rect& p) {
  switch (r.quarters) {
    case 1:  // panel row y is picture column kH - 1 - y, panel column x picture row x
      return Rect{kH - p.y - p.h, p.x, p.h, p.w};
    case 2:
      return Rect{kW - p.x - p.w, kH - p.y - p.h, p.w, p.h};
    case 3:  // panel row y is picture column y, panel column x picture row kW - 1 - x
      return Rect{p.y, kW - p.x - p.w, p.h, p.w};
    default:
      return p;
  }
}

void ScaledPicture::Taps(int pictureSide, int scale, int deviceSide, int offset0, int offsetStep,
                         std::vector<Tap>& taps) {
  // Device pixel d's middle lies at u = (d + 0.5) * n / size - 0.5 in pixels of the enlarged
  // picture (n of them); it blends enlarged pixels floor(u) and the next, which show picture
  // pixels floor(u) / scale and the next one's. Worked out in whole numbers: u = num / den.
  const int64_t n = static_cast<int64_t>(pictureSide) * scale;
  const int64_t den = 2 * static_cast<int64_t>(deviceSide);
  taps.resize(static_cast<size_t>(deviceSide));
  for (int d = 0; d < deviceSide; ++d) {
    int64_t num = (2 * static_cast<int64_t>(d) + 1) * n - deviceSide;
    int64_t i0 = num >= 0 ? num / den : -((-num + den - 1) / den);
    int64_t rest = num - i0 * den;  // 0 <= rest < den
    int64_t i1 = i0 + 1;
    if (i0 < 0) i0 = i1 = 0;
    if (i1 > n - 1) i1 = n - 1;
    if (i0 > n - 1) i0 = n - 1;
    Tap& t = taps[static_cast<size_t>(d)];
    t.a = static_cast<int>(i0 / scale);
    t.b = static_cast<int>(i1 / scale);
    t.weightA = t.a == t.b ? 256 : static_cast<int>(256 - (rest * 256 + den / 2) / den);
    t.offsetA = offset0 + t.a * offsetStep;
    t.offsetB = offset0 + t.b * offsetStep;
  }
}

void ScaledPicture::SetLayout(Rotation r, const Layout& l) {
  if (set_ && r.quarters == rotation_.quarters && l.scale == layout_.scale &&
      l.left == layout_.left && l.top == layout_.top && l.width == layout_.width &&
      l.height == layout_.height && l.sharp == layout_.sharp) {
    return;
  }
  rotation_ = r;
  layout_ = l;
  set_ = true;
  // The panel offset of picture pixel (x, y) is that of (x, 0) plus that of (0, y) less that of
  // (0, 0): each side of the turned picture runs along one side of the panel.
  auto offset = [&](int x, int y) {
    PanelPoint p = ViewToPanel(r, x, y);
    return p.y * kW + p.x;
  };
  const int o = offset(0, 0);
  Taps(ViewWidth(r), l.scale, l.width, 0, offset(1, 0) - o, across_);
  Taps(ViewHeight(r), l.scale, l.height, o, offset(0, 1) - o, down_);
}

Rect ScaledPicture::OnDevice(const Rect& v) const {
  // The taps are in order: the first device pixel whose second tap reaches the rectangle, to
  // the last whose first tap is still in it.
  auto span = [](const std::vector<Tap>& taps, int from, int to, int origin, int& start,
                 int& size) {
    auto first = std::partition_point(taps.begin(), taps.end(),
                                      [&](const Tap& t) { return std::max(t.a, t.b) < from; });
    auto last = std::partition_point(first, taps.end(),
                                     [&](const Tap& t) { return std::min(t.a, t.b) <= to; });
    start = origin + static_cast<int>(first - taps.begin());
    size = static_cast<int>(last - first);
  };
  Rect d;
  span(across_, v.x, v.x + v.w - 1, layout_.left, d.x, d.w);
  span(down_, v.y, v.y + v.h - 1, layout_.top, d.y, d.h);
  if (v.w <= 0 || v.h <= 0 || d.w <= 0 || d.h <= 0) d.w = d.h = 0;
  return d;
}

void ScaledPicture::Draw(const uint8_t* panel, const Rect& r, uint32_t* out,
                         size_t pitchBytes) const {
  // A pixel's offset in the panel, y * 640 + x, is also its bit in the packed panel.
  auto ink = [panel](int offset) { return (panel[offset >> 3] >> (7 - (offset & 7))) & 1; };
  const Tap* across = across_.data() + (r.x - layout_.left);
  for (int y = 0; y < r.h; ++y) {
    const Tap& row = down_[static_cast<size_t>(r.y - layout_.top + y)];
    uint32_t* o = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + y * pitchBytes);
    for (int x = 0; x < r.w; ++x) {
      const Tap& c = across[x];
      uint32_t paper;  // out of 65536
      if (row.weightA == 256 && c.weightA == 256) {
        paper = ink(row.offsetA + c.offsetA) ? 0 : 65536;
      } else {
        auto line = [&](int rowOffset) {
          return static_cast<uint32_t>((ink(rowOffset + c.offsetA) ? 0 : c.weightA) +
                                       (ink(rowOffset + c.offsetB) ? 0 : 256 - c.weightA));
        };
        paper = line(row.offsetA) * static_cast<uint32_t>(row.weightA) +
                line(row.offsetB) * static_cast<uint32_t>(256 - row.weightA);
      }
      uint32_t g = (paper * 255 + 32768) >> 16;
      o[x] = 0xFF000000u | g * 0x010101u;
    }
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
