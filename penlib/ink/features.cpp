// Computes the descriptions of one character: the ink is normalised to its box, smoothed and
// resampled along its path, then splatted into grids of orientation, direction, start, end and
// corner points, with a few global measures (the features and the maps), and taken at evenly
// spaced points along it (the path). Used by character reading, the trainer and tests.
#include "penlib/ink/features.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "penlib/ink/ink_box.h"

namespace penlib::ink {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Resampling step along the path, as a share of the ink's larger side.
constexpr double kStep = 0.01;
// Ink is smoothed along its path with a Gaussian this wide: at least a third of the input's unit
// (field ink is rounded to whole pixels, coarse tablets to their grid) and at least 1 % of the
// ink's size.
constexpr double kSmoothUnits = 0.35;
constexpr double kSmoothShare = 0.01;
// A turn sharper than this (over kTurnSpan steps on either side) counts as a corner.
constexpr double kCornerAngle = 1.0;
constexpr int kTurnSpan = 5;

struct Pt {
  double x, y;
};

// Each stroke in coordinates relative to the box's centre divided by its larger side, so the
// ink fills [-0.5, 0.5] in its longer direction and is centred in the other. Consecutive
// repeated points are dropped.
std::vector<std::vector<Pt>> Normalise(std::span<const InkStroke> strokes, const Box& box,
                                       double& unit) {
  std::vector<std::vector<Pt>> out;
  if (box.Empty()) return out;
  const double size = std::max<double>(1.0, static_cast<double>(box.Size()));
  unit = 1.0 / size;
  const double cx = 0.5 * (static_cast<double>(box.left) + static_cast<double>(box.right));
  const double cy = 0.5 * (static_cast<double>(box.top) + static_cast<double>(box.bottom));
  for (const InkStroke& s : strokes) {
    if (s.empty()) continue;
    std::vector<Pt>& o = out.emplace_back();
    for (size_t i = 0; i < s.size(); ++i) {
      if (i > 0 && s[i].x == s[i - 1].x && s[i].y == s[i - 1].y) continue;
      o.push_back(Pt{(s[i].x - cx) * unit, (s[i].y - cy) * unit});
    }
  }
  return out;
}

// Points every kStep along the stroke (ends kept), smoothed with a Gaussian of `sigma`.
std::vector<Pt> Resample(const std::vector<Pt>& s, double sigma) {
  std::vector<Pt> r;
  if (s.size() == 1) return s;
  double length = 0.0;
  for (size_t i = 1; i < s.size(); ++i)
    length += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
  const int n = std::max(2, static_cast<int>(std::ceil(length / kStep)) + 1);
  const double step = length / (n - 1);
  r.reserve(static_cast<size_t>(n));
  r.push_back(s.front());
  size_t seg = 1;
  double before = 0.0;  // path length up to s[seg - 1]
  for (int k = 1; k + 1 < n; ++k) {
    const double at = k * step;
    while (seg + 1 < s.size()) {
      const double l = std::hypot(s[seg].x - s[seg - 1].x, s[seg].y - s[seg - 1].y);
      if (before + l >= at) break;
      before += l;
      ++seg;
    }
    const double l = std::hypot(s[seg].x - s[seg - 1].x, s[seg].y - s[seg - 1].y);
    const double t = l > 0.0 ? std::clamp((at - before) / l, 0.0, 1.0) : 0.0;
    r.push_back(Pt{s[seg - 1].x + t * (s[seg].x - s[seg - 1].x),
                   s[seg - 1].y + t * (s[seg].y - s[seg - 1].y)});
  }
  r.push_back(s.back());
  // Gaussian along the path; the ends are held by point reflection.
  const double width = sigma / step;
  const int reach = std::min(static_cast<int>(std::ceil(2.5 * width)), n - 1);
  if (reach < 1) return r;
  std::vector<double> kernel(static_cast<size_t>(reach) + 1);
  for (int j = 0; j <= reach; ++j)
    kernel[static_cast<size_t>(j)] = std::exp(-0.5 * j * j / (width * width));
  std::vector<Pt> smooth(r.size());
  const int last = n - 1;
  for (int i = 0; i < n; ++i) {
    double sx = 0.0, sy = 0.0, sw = 0.0;
    for (int j = -reach; j <= reach; ++j) {
      const int k = i + j;
      Pt p;
      if (k < 0) {
        p = Pt{2 * r[0].x - r[static_cast<size_t>(-k)].x,
               2 * r[0].y - r[static_cast<size_t>(-k)].y};
      } else if (k > last) {
        const size_t m = static_cast<size_t>(2 * last - k);
        p = Pt{2 * r[static_cast<size_t>(last)].x - r[m].x,
               2 * r[static_cast<size_t>(last)].y - r[m].y};
      } else {
        p = r[static_cast<size_t>(k)];
      }
      const double w = kernel[static_cast<size_t>(std::abs(j))];
      sx += w * p.x;
      sy += w * p.y;
      sw += w;
    }
    smooth[static_cast<size_t>(i)] = Pt{sx / sw, sy / sw};
  }
  return smooth;
}

// Spreads `weight` at (x, y) in [-0.5, 0.5] bilinearly over the cell centres of a grid.
void Splat(float* grid, int size, int stride, double x, double y, double weight) {
  const double gx = std::clamp((x + 0.5) * size - 0.5, 0.0, size - 1.0);
  const double gy = std::clamp((y + 0.5) * size - 0.5, 0.0, size - 1.0);
  const int x0 = std::min(static_cast<int>(gx), size - 1),
            y0 = std::min(static_cast<int>(gy), size - 1);
  const int x1 = std::min(x0 + 1, size - 1), y1 = std::min(y0 + 1, size - 1);
  const double fx = gx - x0, fy = gy - y0;
  grid[(y0 * size + x0) * stride] += static_cast<float>(weight * (1 - fx) * (1 - fy));
  grid[(y0 * size + x1) * stride] += static_cast<float>(weight * fx * (1 - fy));
  grid[(y1 * size + x0) * stride] += static_cast<float>(weight * (1 - fx) * fy);
  grid[(y1 * size + x1) * stride] += static_cast<float>(weight * fx * fy);
}

// The ink as every description reads it: every stroke normalised, resampled and smoothed; the
// longest as written, every other one turned to run left to right (or downward), so that the
// order and direction of the others do not count.
struct Prepared {
  std::vector<std::vector<Pt>> strokes;
  size_t longest = 0;
};

Prepared Prepare(std::span<const InkStroke> strokes, const Box& box) {
  Prepared p;
  double unit = 1.0;
  const std::vector<std::vector<Pt>> ink = Normalise(strokes, box, unit);
  if (ink.empty()) return p;
  const double sigma = std::max(kSmoothUnits * unit, kSmoothShare);
  double most = -1.0;
  for (size_t k = 0; k < ink.size(); ++k) {
    double l = 0.0;
    for (size_t i = 1; i < ink[k].size(); ++i)
      l += std::hypot(ink[k][i].x - ink[k][i - 1].x, ink[k][i].y - ink[k][i - 1].y);
    if (l > most + 1e-9) {
      most = l;
      p.longest = k;
    }
  }
  for (size_t k = 0; k < ink.size(); ++k) {
    std::vector<Pt>& s = p.strokes.emplace_back(Resample(ink[k], sigma));
    if (k == p.longest) continue;
    const double dx = s.back().x - s.front().x, dy = s.back().y - s.front().y;
    if (dx < -std::fabs(dy) || (std::fabs(dx) <= std::fabs(dy) && dy < 0))
      std::reverse(s.begin(), s.end());
  }
  return p;
}

// The global measures: aspect, length, stroke count and straightness.
void Globals(float* global, const Box& box, double length, double chords, size_t n) {
  const double w = std::max<double>(1.0, static_cast<double>(box.Width()));
  const double h = std::max<double>(1.0, static_cast<double>(box.Height()));
  global[0] = static_cast<float>(std::clamp(std::log(h / w), -3.0, 3.0) / 3.0);
  global[1] = static_cast<float>(std::min(length, 12.0) / 4.0);
  global[2] = n == 1;
  global[3] = n == 2;
  global[4] = n == 3;
  global[5] = n >= 4;
  global[6] = static_cast<float>(length > 0.0 ? std::min(1.0, chords / length) : 0.0);
}

}  // namespace

double RelativeInkLength(std::span<const InkStroke> strokes, const Box& box) {
  if (box.Empty() || box.Size() == 0) return 0.0;
  double length = 0.0;
  for (const InkStroke& s : strokes)
    for (size_t i = 1; i < s.size(); ++i)
      length += std::hypot(static_cast<double>(s[i].x) - s[i - 1].x,
                           static_cast<double>(s[i].y) - s[i - 1].y);
  return length / static_cast<double>(box.Size());
}

namespace {

// A writing direction `angle` (radians, as atan2 gives it) shared between the two nearest of
// kDirections: the first's index, the next one's, and the next one's share.
struct Shares {
  int first, next;
  double second;
};
Shares DirectionShares(double angle) {
  if (angle < 0) angle += 2 * kPi;
  const double bin = angle / (2 * kPi / kDirections);
  const int first = static_cast<int>(bin) % kDirections;
  return Shares{first, (first + 1) % kDirections, bin - std::floor(bin)};
}

// Where each grid of the features and of the maps begins.
struct FeatureGrids {
  float *orient, *dirs, *start, *ends, *corners, *global;
};
FeatureGrids GridsOf(Features& f) {
  FeatureGrids g;
  g.orient = f.data();
  g.dirs = g.orient + kOrientationGrid * kOrientationGrid * kOrientations;
  g.start = g.dirs + kDirectionGrid * kDirectionGrid * kDirections;
  g.ends = g.start + kStartGrid * kStartGrid;
  g.corners = g.ends + kPointGrid * kPointGrid;
  g.global = g.corners + kPointGrid * kPointGrid;
  return g;
}
constexpr int kCell = kMapGrid * kMapGrid;
struct MapGrids {
  float *dirs, *turns, *ends, *start, *global;
};
MapGrids GridsOf(Maps& m) {
  MapGrids g;
  g.dirs = m.data();
  g.turns = g.dirs + kDirections * kCell;
  g.ends = g.turns + kCell;
  g.start = g.ends + kCell;
  g.global = m.data() + kMapCount;
  return g;
}

// The features' and the maps' grids (either may be null), filled in one walk along the strokes:
// each grid gets its splats in the same order as if it were filled alone.
void FillGrids(const Prepared& ink, const Box& box, Features* features, Maps* maps) {
  FeatureGrids f{};
  if (features) f = GridsOf(*features);
  MapGrids m{};
  if (maps) m = GridsOf(*maps);
  double length = 0.0, chords = 0.0;
  for (size_t k = 0; k < ink.strokes.size(); ++k) {
    const std::vector<Pt>& s = ink.strokes[k];
    if (features) {
      if (k == ink.longest) Splat(f.start, kStartGrid, 1, s.front().x, s.front().y, 1.0);
      Splat(f.ends, kPointGrid, 1, s.front().x, s.front().y, 0.5);
      Splat(f.ends, kPointGrid, 1, s.back().x, s.back().y, 0.5);
    }
    if (maps) {
      if (k == ink.longest) Splat(m.start, kMapGrid, 1, s.front().x, s.front().y, 1.0);
      Splat(m.ends, kMapGrid, 1, s.front().x, s.front().y, 1.0);
      Splat(m.ends, kMapGrid, 1, s.back().x, s.back().y, 1.0);
    }
    chords += std::hypot(s.back().x - s.front().x, s.back().y - s.front().y);
    double before = 0.0;
    bool hasBefore = false;
    for (size_t i = 1; i < s.size(); ++i) {
      const double dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y;
      const double l = std::hypot(dx, dy);
      if (l <= 0.0) continue;
      length += l;
      const double mx = 0.5 * (s[i].x + s[i - 1].x), my = 0.5 * (s[i].y + s[i - 1].y);
      const double d = std::atan2(dy, dx);
      const Shares shares = DirectionShares(d);
      if (features) {
        // Orientation modulo 180 degrees, shared between the two nearest of kOrientations.
        double a = d;
        if (a < 0) a += kPi;
        const double bin = a / (kPi / kOrientations);
        const int b0 = static_cast<int>(bin) % kOrientations;
        const int b1 = (b0 + 1) % kOrientations;
        const double t = bin - std::floor(bin);
        Splat(f.orient + b0, kOrientationGrid, kOrientations, mx, my, l * (1 - t));
        Splat(f.orient + b1, kOrientationGrid, kOrientations, mx, my, l * t);
        Splat(f.dirs + shares.first, kDirectionGrid, kDirections, mx, my, l * (1 - shares.second));
        Splat(f.dirs + shares.next, kDirectionGrid, kDirections, mx, my, l * shares.second);
      }
      if (maps) {
        if (hasBefore) {
          double turn = std::fabs(d - before);
          if (turn > kPi) turn = 2 * kPi - turn;
          Splat(m.turns, kMapGrid, 1, s[i - 1].x, s[i - 1].y, turn);
        }
        Splat(m.dirs + shares.first * kCell, kMapGrid, 1, mx, my,
              l * kMapGrid * (1 - shares.second));
        Splat(m.dirs + shares.next * kCell, kMapGrid, 1, mx, my, l * kMapGrid * shares.second);
      }
      before = d;
      hasBefore = true;
    }
    if (!features) continue;
    for (size_t i = kTurnSpan; i + kTurnSpan < s.size(); ++i) {
      const Pt& p = s[i - kTurnSpan];
      const Pt& q = s[i];
      const Pt& r = s[i + kTurnSpan];
      const double a1 = std::atan2(q.y - p.y, q.x - p.x), a2 = std::atan2(r.y - q.y, r.x - q.x);
      double turn = std::fabs(a2 - a1);
      if (turn > kPi) turn = 2 * kPi - turn;
      if (turn > kCornerAngle)
        Splat(f.corners, kPointGrid, 1, q.x, q.y, 0.1 * (turn - kCornerAngle));
    }
  }
  if (features) {
    // Orientation shares: square roots of the ink per cell and orientation, over the whole
    // length.
    if (length > 0.0)
      for (int i = 0; i < kOrientationGrid * kOrientationGrid * kOrientations; ++i)
        f.orient[i] = static_cast<float>(std::sqrt(std::max(0.0f, f.orient[i]) / length));
    if (length > 0.0)
      for (int i = 0; i < kDirectionGrid * kDirectionGrid * kDirections; ++i)
        f.dirs[i] = static_cast<float>(std::sqrt(std::max(0.0f, f.dirs[i]) / length));
    Globals(f.global, box, length, chords, ink.strokes.size());
  }
  if (maps) Globals(m.global, box, length, chords, ink.strokes.size());
}

void FillTrajectory(const Prepared& ink, Trajectory& t) {
  // The strokes' order: the longest, then the others by where they begin, left to right.
  std::vector<size_t> order;
  for (size_t k = 0; k < ink.strokes.size(); ++k)
    if (k != ink.longest) order.push_back(k);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Pt& p = ink.strokes[a].front();
    const Pt& q = ink.strokes[b].front();
    return p.x < q.x || (p.x == q.x && p.y < q.y);
  });
  order.insert(order.begin(), ink.longest);
  // The resampled points are evenly spaced along each stroke, so points taken evenly by their
  // index are taken evenly along the ink.
  size_t total = 0;
  for (size_t k : order) total += ink.strokes[k].size();
  float* x = t.data();
  float* y = x + kTrajectoryPoints;
  float* cosine = y + kTrajectoryPoints;
  float* sine = cosine + kTrajectoryPoints;
  float* begins = sine + kTrajectoryPoints;
  size_t stroke = 0, first = 0;  // the stroke (in `order`) of point `first` and on
  size_t lastStroke = 0;
  for (int j = 0; j < kTrajectoryPoints; ++j) {
    const size_t at = total <= 1
                          ? 0
                          : (static_cast<size_t>(j) * (total - 1) + (kTrajectoryPoints - 1) / 2) /
                                (kTrajectoryPoints - 1);
    while (at >= first + ink.strokes[order[stroke]].size()) {
      first += ink.strokes[order[stroke]].size();
      ++stroke;
    }
    const std::vector<Pt>& s = ink.strokes[order[stroke]];
    const size_t i = at - first;
    x[j] = static_cast<float>(s[i].x);
    y[j] = static_cast<float>(s[i].y);
    const Pt& a = s[i > 0 ? i - 1 : i];
    const Pt& b = s[i + 1 < s.size() ? i + 1 : i];
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    cosine[j] = l > 0.0 ? static_cast<float>((b.x - a.x) / l) : 0.0f;
    sine[j] = l > 0.0 ? static_cast<float>((b.y - a.y) / l) : 0.0f;
    begins[j] = j > 0 && stroke != lastStroke ? 1.0f : 0.0f;
    lastStroke = stroke;
  }
}

}  // namespace

void Describe(std::span<const InkStroke> strokes, const Box& box, Features* features, Maps* maps,
              Trajectory* trajectory) {
  const Prepared ink = Prepare(strokes, box);
  if (trajectory) {
    *trajectory = Trajectory{};
    if (!ink.strokes.empty()) FillTrajectory(ink, *trajectory);
  }
  if (features) *features = Features{};
  if (maps) *maps = Maps{};
  if ((features || maps) && !ink.strokes.empty()) FillGrids(ink, box, features, maps);
}

Features DescribeInk(std::span<const InkStroke> strokes, const Box& box) {
  Features f;
  Describe(strokes, box, &f, nullptr);
  return f;
}

Maps DescribeMaps(std::span<const InkStroke> strokes, const Box& box) {
  Maps m;
  Describe(strokes, box, nullptr, &m);
  return m;
}

}  // namespace penlib::ink
