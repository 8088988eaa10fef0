/*
 * Turns a character's strokes into a compact run of quantised points and measures how far two such
 * runs differ. ComputeTrajectory measures the ink in a first pass and samples it in a second,
 * leaving the directions to SetDirections. TrajectoryDistance compares two results through Dtw,
 * whose cost sums Scale turns into one comparable figure; which point runs it pairs depends on
 * whether the stroke counts agree. The angle table is the sole shared state, built on first use
 * and constant afterwards.
 */
#include "penlib/ink/trajectory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "penlib/ink/ink_box.h"

namespace penlib::ink {
namespace {

// The cosine makes the table symmetric, so a difference of 85 levels costs the same as one of 5
// and Dtw need not fold it. Equal directions cost 0, 60 degrees (level 15) costs 500 and opposite
// directions (level 45) cost 2000.
struct AngleTable {
  std::array<int, kAngleLevels> cost{};  // (1 - cos) * 1000 of an angle difference
  AngleTable() {
    for (int i = 0; i < kAngleLevels; ++i)
      cost[static_cast<size_t>(i)] = static_cast<int>(
          std::lround(1000.0 * (1.0 - std::cos(2.0 * std::numbers::pi * i / kAngleLevels))));
  }
};
const AngleTable& Angles() {
  static const AngleTable table;
  return table;
}

// Dynamic time warping between point runs a[0..n) and b[0..m) (`a` possibly reversed): the
// summed local cost of the cheapest monotone path; *steps is set to n + m, the normaliser.
int64_t Dtw(const TrajectoryPoint* a, int n, bool reverse_a, const TrajectoryPoint* b, int m,
            int angle_weight, int band, int* steps) {
  const auto& ac = Angles().cost;
  std::array<int32_t, kMaxTrajectoryPoints + 1> prev, cur;
  // Half the maximum leaves room to add local costs to an unreachable cell without overflowing
  // int32_t.
  constexpr int32_t kInf = std::numeric_limits<int32_t>::max() / 2;
  prev.fill(kInf);
  prev[0] = 0;
  for (int i = 1; i <= n; ++i) {
    const TrajectoryPoint& p = reverse_a ? a[n - i] : a[i - 1];
    // Walking a stroke backwards turns its direction by half a circle: level 80 becomes (80 + 45)
    // % 90 = 35.
    const int pa = reverse_a ? (p.angle + kAngleLevels / 2) % kAngleLevels : p.angle;
    // Resetting the whole row also makes cell 0 unreachable after the start, so a path must begin
    // by pairing the first points of both runs.
    cur.fill(kInf);
    // Only cells near the diagonal: the run of `b` that row i may align with.
    int lo = 1, hi = m;
    if (band > 0) {
      // The centre follows the diagonal, rounded. With n = 20, m = 10 and band = 20, row 10 has
      // centre 5 and width 2, so it covers j = 3..7.
      const int centre = (i * m + n / 2) / n;
      const int width = std::max(2, m * band / 100);
      lo = std::max(1, centre - width);
      hi = std::min(m, centre + width);
    }
    for (int j = lo; j <= hi; ++j) {
      const TrajectoryPoint& q = b[j - 1];
      const int dx = p.x - q.x, dy = p.y - q.y;
      int da = pa - q.angle;
      if (da < 0) da += kAngleLevels;
      const int32_t local = (dx * dx + dy * dy) * 100 + angle_weight * ac[static_cast<size_t>(da)];
      const int32_t best = std::min({prev[static_cast<size_t>(j - 1)], prev[static_cast<size_t>(j)],
                                     cur[static_cast<size_t>(j - 1)]});
      cur[static_cast<size_t>(j)] = best + local;
    }
    std::swap(prev, cur);
  }
  *steps = n + m;
  return prev[static_cast<size_t>(m)];
}

// Converts a mean local cost (position in squared levels * 100 plus direction) into thousandths
// of the normalised size.
int Scale(int64_t cost, int steps) {
  if (steps <= 0) return 0;
  // A cost of 81000 over 10 steps is a mean of 81 squared levels, so 9 levels of 90, which gives
  // 100.
  const double mean = static_cast<double>(cost) / steps / 100.0;
  return static_cast<int>(std::lround(1000.0 * std::sqrt(mean) / kPositionLevels));
}

}  // namespace

void SetDirections(TrajectoryPoint* points, int count) {
  for (int j = 0; j < count; ++j) {
    // Inner points take the direction from the previous to the next point; the ends, lacking one
    // neighbour, use themselves instead. A lone point or coinciding neighbours get level 0.
    const TrajectoryPoint& a = points[std::max(j - 1, 0)];
    const TrajectoryPoint& b = points[std::min(j + 1, count - 1)];
    const int ddx = b.x - a.x, ddy = b.y - a.y;
    double angle = (ddx == 0 && ddy == 0) ? 0.0 : std::atan2(ddy, ddx);
    if (angle < 0) angle += 2.0 * std::numbers::pi;
    // The modulo closes the circle: 359 degrees rounds to level 90, which must become 0 to stay a
    // valid index.
    points[j].angle = static_cast<uint8_t>(
        std::lround(angle / (2.0 * std::numbers::pi) * kAngleLevels) % kAngleLevels);
  }
}

bool ComputeTrajectory(std::span<const InkStroke> strokes, Trajectory& out) {
  out = Trajectory{};
  int count = 0;
  Box box;
  std::array<double, kMaxStrokes> lengths{};
  for (const InkStroke& s : strokes) {
    if (s.empty()) continue;
    if (count == kMaxStrokes) return false;
    double len = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
      box.Add(s[i]);
      if (i > 0) len += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
    }
    lengths[static_cast<size_t>(count++)] = len;
  }
  if (count == 0) return false;
  double total = 0.0;
  for (int i = 0; i < count; ++i) total += lengths[static_cast<size_t>(i)];
  // One size for both axes keeps the proportions, and the minimum of 1 avoids dividing by zero for
  // a dot.
  const double size = std::max(box.size(), 1);
  const double cx = 0.5 * (box.left + box.right), cy = 0.5 * (box.top + box.bottom);
  auto qpos = [&](double v, double c) {
    const double u = (v - c) / size + 0.5;
    return static_cast<uint8_t>(
        std::clamp<long>(std::lround(u * (kPositionLevels - 1)), 0, kPositionLevels - 1));
  };
  int stroke = 0;
  int n = 0;
  for (const InkStroke& s : strokes) {
    if (s.empty()) continue;
    out.start[static_cast<size_t>(stroke)] = static_cast<uint8_t>(n);
    const double len = lengths[static_cast<size_t>(stroke)];
    int k = total > 0.0 ? static_cast<int>(std::lround(kTrajectoryPoints * len / total)) : 1;
    // Strokes of length 30 and 10 share the points as 27 and 9. A stroke with length needs both
    // its ends, hence at least 2; the two spare slots per stroke in kMaxTrajectoryPoints make room
    // for this raise.
    k = std::clamp(k, len > 0.0 ? 2 : 1, kTrajectoryPoints);
    if (n + k > kMaxTrajectoryPoints) k = kMaxTrajectoryPoints - n;
    // Walk the polyline, emitting k points at equal arc-length spacing.
    std::array<double, kMaxTrajectoryPoints> px{}, py{};
    size_t seg = 1;
    double walked = 0.0;  // arc length up to point seg-1
    for (int j = 0; j < k; ++j) {
      const double target = k > 1 ? len * j / (k - 1) : 0.0;
      while (seg < s.size()) {
        const double l = std::hypot(s[seg].x - s[seg - 1].x, s[seg].y - s[seg - 1].y);
        if (walked + l >= target || seg + 1 == s.size()) break;
        walked += l;
        ++seg;
      }
      double x = s[0].x, y = s[0].y;
      if (s.size() > 1 && seg < s.size()) {
        const double l = std::hypot(s[seg].x - s[seg - 1].x, s[seg].y - s[seg - 1].y);
        const double f = l > 0.0 ? std::clamp((target - walked) / l, 0.0, 1.0) : 0.0;
        x = s[seg - 1].x + f * (s[seg].x - s[seg - 1].x);
        y = s[seg - 1].y + f * (s[seg].y - s[seg - 1].y);
      }
      px[static_cast<size_t>(j)] = x;
      py[static_cast<size_t>(j)] = y;
    }
    for (int j = 0; j < k; ++j) {
      TrajectoryPoint& p = out.points[static_cast<size_t>(n + j)];
      p.x = qpos(px[static_cast<size_t>(j)], cx);
      p.y = qpos(py[static_cast<size_t>(j)], cy);
    }
    // Directions are taken from the quantised positions, so these must be stored first; passing
    // one stroke at a time keeps the jump between strokes out of them.
    SetDirections(&out.points[static_cast<size_t>(n)], k);
    n += k;
    ++stroke;
  }
  out.strokes = count;
  // The end entry lets start[i + 1] - start[i] give the length of the last stroke too.
  out.start[static_cast<size_t>(count)] = static_cast<uint8_t>(n);
  return true;
}

int TrajectoryDistance(const Trajectory& input, const Trajectory& tmpl, const MatchParams& params) {
  const int n = input.strokes, m = tmpl.strokes;
  if (n == 0 || m == 0) return std::numeric_limits<int>::max() / 2;
  if (n != m) {
    // Different stroke counts: match the whole runs of points. The one with more strokes is
    // joined up in every order and direction of its strokes when it has at most
    // params.max_joined of them (a 5's bar may come first or last, either way), otherwise in
    // written order or reversed.
    const bool input_more = n > m;
    const Trajectory& more = input_more ? input : tmpl;
    const Trajectory& fewer = input_more ? tmpl : input;
    int best = std::numeric_limits<int>::max();
    // The work grows as strokes! * 2^strokes warpings: 8 for two strokes, 48 for three.
    if (more.strokes <= params.max_joined) {
      std::array<TrajectoryPoint, kMaxTrajectoryPoints> joined;
      std::array<int, kMaxStrokes> order{};
      // next_permutation visits all orders only when it starts from the sorted one.
      for (int i = 0; i < more.strokes; ++i) order[static_cast<size_t>(i)] = i;
      do {
        for (int flips = 0; flips < (1 << more.strokes); ++flips) {
          int k = 0;
          for (int i = 0; i < more.strokes; ++i) {
            const int st = order[static_cast<size_t>(i)];
            const int a = more.start[static_cast<size_t>(st)];
            const int b = more.start[static_cast<size_t>(st + 1)];
            const bool flip = (flips >> i) & 1;
            for (int j = 0; j < b - a; ++j) {
              TrajectoryPoint q = more.points[static_cast<size_t>(flip ? b - 1 - j : a + j)];
              if (flip) q.angle = static_cast<uint8_t>((q.angle + kAngleLevels / 2) % kAngleLevels);
              joined[static_cast<size_t>(k++)] = q;
            }
          }
          int steps = 0;
          const int64_t c = Dtw(joined.data(), k, false, fewer.points.data(), fewer.size(),
                                params.angle_weight, params.band, &steps);
          best = std::min(best, Scale(c, steps));
        }
      } while (std::next_permutation(order.begin(), order.begin() + more.strokes));
      return best + params.mismatch_penalty;
    }
    int s1 = 0, s2 = 0;
    const int64_t c1 = Dtw(input.points.data(), input.size(), false, tmpl.points.data(),
                           tmpl.size(), params.angle_weight, params.band, &s1);
    // Reversing the whole run reverses both the order of the strokes and the direction of each.
    const int64_t c2 = Dtw(input.points.data(), input.size(), true, tmpl.points.data(), tmpl.size(),
                           params.angle_weight, params.band, &s2);
    const int d1 = Scale(c1, s1), d2 = Scale(c2, s2);
    return std::min(d1, d2) + params.mismatch_penalty;
  }
  // Same stroke count: every input stroke against every template stroke, in the better
  // direction, then the best one-to-one assignment.
  std::array<int64_t, kMaxStrokes * kMaxStrokes> cost{};
  std::array<int, kMaxStrokes * kMaxStrokes> steps{};
  for (int i = 0; i < n; ++i) {
    const int a0 = input.start[static_cast<size_t>(i)];
    const int an = input.start[static_cast<size_t>(i + 1)] - a0;
    for (int j = 0; j < m; ++j) {
      const int b0 = tmpl.start[static_cast<size_t>(j)];
      const int bn = tmpl.start[static_cast<size_t>(j + 1)] - b0;
      int sf = 0, sr = 0;
      const int64_t cf =
          Dtw(&input.points[static_cast<size_t>(a0)], an, false,
              &tmpl.points[static_cast<size_t>(b0)], bn, params.angle_weight, params.band, &sf);
      const int64_t cr =
          Dtw(&input.points[static_cast<size_t>(a0)], an, true,
              &tmpl.points[static_cast<size_t>(b0)], bn, params.angle_weight, params.band, &sr);
      const size_t k = static_cast<size_t>(i * kMaxStrokes + j);
      // Compare mean costs; keep the sum and the steps of the better direction.
      if (cf * sr <= cr * sf) {
        cost[k] = cf;
        steps[k] = sf;
      } else {
        cost[k] = cr;
        steps[k] = sr;
      }
    }
  }
  // The warpings are already done, so each of the up to 720 assignments costs a few additions and
  // one Scale call.
  std::array<int, kMaxStrokes> perm{};
  for (int i = 0; i < n; ++i) perm[static_cast<size_t>(i)] = i;
  int best = std::numeric_limits<int>::max();
  do {
    int64_t c = 0;
    int s = 0;
    for (int i = 0; i < n; ++i) {
      const size_t k = static_cast<size_t>(i * kMaxStrokes + perm[static_cast<size_t>(i)]);
      c += cost[k];
      s += steps[k];
    }
    // Costs and steps are summed before scaling, so longer strokes weigh more: 240000 over 20
    // steps and 3000 over 10 give 243000 over 30, a distance of 100.
    best = std::min(best, Scale(c, s));
  } while (std::next_permutation(perm.begin(), perm.begin() + n));
  return best;
}

}  // namespace penlib::ink
