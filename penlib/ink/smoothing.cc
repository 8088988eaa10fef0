/*
 * Turns pixel-rounded pen paths of small ink into evenly sampled, smoothed paths on a grid
 * kSmoothScale times finer. SmoothSmallInk decides by the bounding box of all the strokes
 * together, so a character is smoothed whole or not at all, and hands its strokes one by one to
 * SmoothStroke. There a stroke passes through three point lists: the input without repeats, the
 * equal-step samples and the smoothed samples, which are thinned and rounded on output.
 */
#include "penlib/ink/smoothing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "penlib/ink/ink_box.h"

namespace penlib::ink {
namespace {

constexpr double kResampleStep = 0.25;  // pixels along the path between resampled points
constexpr int kMaxSamples = 2048;       // per stroke; longer strokes are resampled more coarsely

struct Point {
  double x, y;
};

// One stroke: duplicate points dropped, resampled at equal arc-length steps, smoothed by a
// Gaussian of `sigma` pixels along the path (ends continued by point reflection, so that they
// stay in place), and emitted every other resampled point.
void SmoothStroke(const InkStroke& in, double sigma, InkStroke& out) {
  std::vector<Point> pts;
  pts.reserve(in.size());
  for (const InkPoint& p : in)
    if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y)
      pts.push_back(Point{static_cast<double>(p.x), static_cast<double>(p.y)});
  out.clear();
  if (pts.empty()) return;
  double length = 0.0;
  for (size_t i = 1; i < pts.size(); ++i)
    length += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  // A dot has no path to resample, so its point is merely scaled: (3, 5) becomes (48, 80).
  if (pts.size() == 1 || length <= 0.0) {
    out.push_back(InkPoint{static_cast<int>(pts[0].x) * kSmoothScale,
                           static_cast<int>(pts[0].y) * kSmoothScale});
    return;
  }
  // A 3-pixel path gives 12 + 1 = 13 samples 0.25 apart. The minimum of 2 keeps n - 1 from being
  // zero in the division below.
  const int n = std::clamp(static_cast<int>(std::ceil(length / kResampleStep)) + 1, 2, kMaxSamples);
  const double step = length / (n - 1);
  std::vector<Point> res(static_cast<size_t>(n));
  size_t seg = 1;
  double walked = 0.0;
  for (int j = 0; j < n; ++j) {
    const double target = step * j;
    double l = std::hypot(pts[seg].x - pts[seg - 1].x, pts[seg].y - pts[seg - 1].y);
    // The targets grow with j, so seg and walked carry on from the previous sample.
    while (walked + l < target && seg + 1 < pts.size()) {
      walked += l;
      ++seg;
      l = std::hypot(pts[seg].x - pts[seg - 1].x, pts[seg].y - pts[seg - 1].y);
    }
    const double f = l > 0.0 ? std::clamp((target - walked) / l, 0.0, 1.0) : 0.0;
    res[static_cast<size_t>(j)] = Point{pts[seg - 1].x + f * (pts[seg].x - pts[seg - 1].x),
                                        pts[seg - 1].y + f * (pts[seg].y - pts[seg - 1].y)};
  }
  std::vector<Point> sm = res;
  const double s = sigma / step;  // in samples
  // The cap keeps the mirrored indices in `at` inside res: -i and 2 * (n - 1) - i stay within 0..n
  // - 1.
  const int radius = std::min(static_cast<int>(std::ceil(3.0 * s)), n - 1);
  if (s > 0.0 && radius > 0) {
    std::vector<double> w(static_cast<size_t>(radius + 1));
    double total = 0.0;
    for (int k = 0; k <= radius; ++k) {
      w[static_cast<size_t>(k)] = std::exp(-0.5 * k * k / (s * s));
      total += k == 0 ? w[0] : 2.0 * w[static_cast<size_t>(k)];
    }
    // Sample i of the stroke continued beyond its ends by point reflection.
    auto at = [&](int i) {
      if (i < 0) {
        const Point& a = res[0];
        const Point& b = res[static_cast<size_t>(-i)];
        return Point{2.0 * a.x - b.x, 2.0 * a.y - b.y};
      }
      if (i >= n) {
        const Point& a = res[static_cast<size_t>(n - 1)];
        const Point& b = res[static_cast<size_t>(2 * (n - 1) - i)];
        return Point{2.0 * a.x - b.x, 2.0 * a.y - b.y};
      }
      return res[static_cast<size_t>(i)];
    };
    // Reads come from res and writes go to sm, so a smoothed point never feeds its neighbours. At
    // i = 0 the samples k and -k sum to twice res[0], which is why the end does not move.
    for (int i = 0; i < n; ++i) {
      double x = 0.0, y = 0.0;
      for (int k = -radius; k <= radius; ++k) {
        const Point p = at(i + k);
        const double wk = w[static_cast<size_t>(std::abs(k))];
        x += wk * p.x;
        y += wk * p.y;
      }
      sm[static_cast<size_t>(i)] = Point{x / total, y / total};
    }
  }
  out.reserve(static_cast<size_t>(n / 2 + 2));
  for (int i = 0; i < n; i += 2)
    out.push_back(
        InkPoint{static_cast<int>(std::lround(sm[static_cast<size_t>(i)].x * kSmoothScale)),
                 static_cast<int>(std::lround(sm[static_cast<size_t>(i)].y * kSmoothScale))});
  // With an even n the loop above ends at n - 2, so the stroke's true end is added here.
  if ((n - 1) % 2 != 0)
    out.push_back(
        InkPoint{static_cast<int>(std::lround(sm[static_cast<size_t>(n - 1)].x * kSmoothScale)),
                 static_cast<int>(std::lround(sm[static_cast<size_t>(n - 1)].y * kSmoothScale))});
}

}  // namespace

bool SmoothSmallInk(std::span<const InkStroke> strokes, const SmoothParams& params,
                    std::vector<InkStroke>& out) {
  if (params.max_size <= 0) return false;
  const Box box = BoxOf(strokes);
  if (box.empty() || box.size() > params.max_size) return false;
  // One output stroke per input stroke, at the same index; an empty stroke stays empty.
  out.assign(strokes.size(), InkStroke{});
  for (size_t i = 0; i < strokes.size(); ++i)
    SmoothStroke(strokes[i], params.sigma / 1000.0, out[i]);
  return true;
}

}  // namespace penlib::ink
