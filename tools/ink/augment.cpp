// The trainer's changes of ink: the ink brought to a unit box, then trembled, warped, given a
// style (a bar across a 7, a foot under a 1, a slash through a 0), its strokes joined or split;
// and scribbles drawn from nothing as examples of what is no digit. Used by the trainer and by
// the ink tests.
#include "tools/ink/augment.h"

#include <algorithm>
#include <cmath>

#include "penlib/ink/ink_box.h"

namespace orsa_ink {

namespace ink = penlib::ink;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Pt {
  double x, y;
};
using Path = std::vector<Pt>;

// The ink with its box's centre at the origin and its larger side 1.
std::vector<Path> Unit(const std::vector<ink::InkStroke>& ink) {
  const ink::Box box = ink::BoxOf(ink);
  std::vector<Path> out;
  if (box.Empty()) return out;
  const double size = std::max<double>(1.0, static_cast<double>(box.Size()));
  const double cx = 0.5 * (static_cast<double>(box.left) + box.right);
  const double cy = 0.5 * (static_cast<double>(box.top) + box.bottom);
  for (const ink::InkStroke& s : ink) {
    Path& p = out.emplace_back();
    for (const ink::InkPoint& q : s) p.push_back(Pt{(q.x - cx) / size, (q.y - cy) / size});
  }
  return out;
}

// The box of the paths.
void Bounds(const std::vector<Path>& paths, double& left, double& right, double& top,
            double& bottom) {
  left = top = 1e9;
  right = bottom = -1e9;
  for (const Path& p : paths)
    for (const Pt& q : p) {
      left = std::min(left, q.x);
      right = std::max(right, q.x);
      top = std::min(top, q.y);
      bottom = std::max(bottom, q.y);
    }
}

// Writes paths out as whole units: at `height` units for the ink's height (or its larger side,
// when it is flat), shifted by a random fraction of a unit first; repeated points dropped.
std::vector<ink::InkStroke> Round(const std::vector<Path>& paths, double height, Random& random,
                                  double jitter) {
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double span = std::max({bottom - top, 0.5 * (right - left), 1e-6});
  const double factor = height / span;
  const double ox = random.Uniform(0.0, 1.0), oy = random.Uniform(0.0, 1.0);
  std::vector<ink::InkStroke> out;
  for (const Path& p : paths) {
    ink::InkStroke& s = out.emplace_back();
    for (const Pt& q : p) {
      double x = (q.x - left) * factor + ox, y = (q.y - top) * factor + oy;
      if (jitter > 0.0 && random.Chance(jitter)) {
        x += random.Integer(-1, 1);
        y += random.Integer(-1, 1);
      }
      const ink::InkPoint r{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
      if (s.empty() || s.back().x != r.x || s.back().y != r.y) s.push_back(r);
    }
    if (s.empty()) out.pop_back();
  }
  return out;
}

void Tremble(std::vector<Path>& paths, double amplitude, Random& random) {
  for (Path& p : paths) {
    double ox = 0.0, oy = 0.0;
    for (Pt& q : p) {
      ox = 0.75 * ox + 0.66 * amplitude * random.Normal();
      oy = 0.75 * oy + 0.66 * amplitude * random.Normal();
      q.x += ox;
      q.y += oy;
    }
  }
}

}  // namespace

std::vector<ink::InkStroke> AddTremor(const std::vector<ink::InkStroke>& ink, double amplitude,
                                      Random& random) {
  const ink::Box box = ink::BoxOf(ink);
  std::vector<Path> paths = Unit(ink);
  Tremble(paths, amplitude, random);
  const double size = std::max<double>(1.0, static_cast<double>(box.Size()));
  std::vector<ink::InkStroke> out;
  for (const Path& p : paths) {
    ink::InkStroke& s = out.emplace_back();
    for (const Pt& q : p)
      s.push_back(ink::InkPoint{static_cast<int>(std::lround(box.left + (q.x + 0.5) * size)),
                                static_cast<int>(std::lround(box.top + (q.y + 0.5) * size))});
  }
  return out;
}

namespace {

// A straight line from a to b with points about every `step` (the ends taken by value: `a` is
// often the path's own last point, which growing the path would move).
void LineTo(Path& p, Pt a, Pt b, double step) {
  const int n = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / step));
  for (int i = 1; i <= n; ++i)
    p.push_back(Pt{a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
}

double Spacing(const Path& p) {
  double l = 0;
  for (size_t i = 1; i < p.size(); ++i) l += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  return p.size() > 1 ? std::max(0.005, l / (p.size() - 1)) : 0.02;
}

// The x where the path is at height y, on its last pass there.
bool XAt(const Path& p, double y, double& x) {
  bool found = false;
  for (size_t i = 1; i < p.size(); ++i) {
    const Pt& a = p[i - 1];
    const Pt& b = p[i];
    if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) continue;
    x = a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
    found = true;
  }
  return found;
}

size_t Longest(const std::vector<Path>& paths) {
  size_t best = 0;
  double most = -1;
  for (size_t k = 0; k < paths.size(); ++k) {
    const double l = Spacing(paths[k]) * static_cast<double>(paths[k].size());
    if (l > most) {
      most = l;
      best = k;
    }
  }
  return best;
}

// Ways of writing a digit that some schools teach and others do not, added to a sample written
// without them: a bar across a 7's stem, a foot under a 1, a slash through a 0.
void AddStyle(std::vector<Path>& paths, int label, Random& random) {
  if (paths.empty()) return;
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double h = bottom - top, w = right - left;
  const Path& main = paths[Longest(paths)];
  const double step = Spacing(main);
  if (label == 7 && paths.size() == 1 && random.Chance(0.3)) {
    const double y = top + h * random.Uniform(0.4, 0.6);
    double x;
    if (!XAt(main, y, x)) return;
    const double half = std::max(w, 0.3 * h) * random.Uniform(0.2, 0.35);
    const double tilt = random.Uniform(-0.05, 0.05);
    Path bar{Pt{x - half, y + tilt}};
    LineTo(bar, bar.front(), Pt{x + half, y - tilt}, step);
    paths.push_back(bar);
  } else if (label == 1 && random.Chance(0.2)) {
    double x;
    if (!XAt(main, bottom - 0.02 * h, x)) return;
    const double half = h * random.Uniform(0.15, 0.3);
    Path foot{Pt{x - half, bottom + random.Uniform(-0.03, 0.02)}};
    LineTo(foot, foot.front(), Pt{x + half, foot.front().y + random.Uniform(-0.03, 0.03)}, step);
    paths.push_back(foot);
  } else if (label == 0 && random.Chance(0.08)) {
    Path slash{Pt{right + 0.1 * w, top - 0.1 * h}};
    LineTo(slash, slash.front(), Pt{left - 0.1 * w, bottom + 0.1 * h}, step);
    paths.push_back(slash);
  }
}

// Consecutive strokes joined where the pen went through the air, as a hurried writer joins them.
void JoinStrokes(std::vector<Path>& paths, Random& random) {
  if (paths.size() < 2) return;
  const size_t k = static_cast<size_t>(random.Integer(0, static_cast<int>(paths.size()) - 2));
  Path& a = paths[k];
  const Path& b = paths[k + 1];
  if (a.empty() || b.empty()) return;
  const double step = std::min(Spacing(a), Spacing(b));
  LineTo(a, a.back(), b.front(), step);
  a.insert(a.end(), b.begin() + 1, b.end());
  paths.erase(paths.begin() + static_cast<long>(k) + 1);
}

// A stroke lifted at its sharpest corner, as a careful writer writes a 7's bar and stem apart.
void SplitStroke(std::vector<Path>& paths) {
  if (paths.empty()) return;
  const size_t k = Longest(paths);
  Path& p = paths[k];
  if (p.size() < 12) return;
  const size_t span = std::max<size_t>(2, p.size() / 20);
  double sharpest = 1.5;
  size_t at = 0;
  for (size_t i = span; i + span < p.size(); ++i) {
    const double a1 = std::atan2(p[i].y - p[i - span].y, p[i].x - p[i - span].x);
    const double a2 = std::atan2(p[i + span].y - p[i].y, p[i + span].x - p[i].x);
    double turn = std::fabs(a2 - a1);
    if (turn > kPi) turn = 2 * kPi - turn;
    if (turn > sharpest) {
      sharpest = turn;
      at = i;
    }
  }
  if (at == 0) return;
  Path second(p.begin() + static_cast<long>(at), p.end());
  p.resize(at + 1);
  paths.insert(paths.begin() + static_cast<long>(k) + 1, second);
}

// A smooth, uneven warp: each point moved by a sum of three waves across the ink in each
// direction, of up to about 5 % of its size in all, so that loops, bars and tails come out a
// little bigger or smaller, higher or lower, against the rest.
void Warp(std::vector<Path>& paths, Random& random) {
  struct Wave {
    double amplitude, fx, fy, phase;
  };
  Wave waves[2][3];
  const double amplitude = random.Uniform(0.01, 0.05);
  for (auto& axis : waves)
    for (Wave& w : axis)
      w = Wave{amplitude * random.Normal() / 1.7, random.Uniform(-6.0, 6.0),
               random.Uniform(-6.0, 6.0), random.Uniform(0.0, 2 * kPi)};
  for (Path& p : paths)
    for (Pt& q : p) {
      double d[2] = {0.0, 0.0};
      for (int a = 0; a < 2; ++a)
        for (const Wave& w : waves[a])
          d[a] += w.amplitude * std::sin(w.fx * q.x + w.fy * q.y + w.phase);
      q = Pt{q.x + d[0], q.y + d[1]};
    }
}

}  // namespace

std::vector<ink::InkStroke> Augment(const std::vector<ink::InkStroke>& ink, int label,
                                    const Variation& variation, Random& random) {
  std::vector<Path> paths = Unit(ink);
  if (variation.styles) AddStyle(paths, label, random);
  if (random.Chance(variation.join)) JoinStrokes(paths, random);
  if (random.Chance(variation.split)) SplitStroke(paths);
  // Some people write a stroke the other way round.
  for (Path& p : paths)
    if (random.Chance(0.1)) std::reverse(p.begin(), p.end());
  // A coarser sampling rate: every second or third point.
  if (random.Chance(0.25)) {
    const size_t k = static_cast<size_t>(random.Integer(2, 3));
    for (Path& p : paths) {
      if (p.size() < 3 * k) continue;
      Path q;
      for (size_t i = 0; i < p.size(); i += k) q.push_back(p[i]);
      if ((p.size() - 1) % k != 0) q.push_back(p.back());
      p = q;
    }
  }
  if (random.Chance(variation.warp)) Warp(paths, random);
  // Turn, slant and stretch.
  const double angle = random.Uniform(-0.18, 0.18);
  const double slant = random.Uniform(-0.35, 0.35);
  const double stretch = std::exp(random.Uniform(-0.25, 0.25));
  const double c = std::cos(angle), s = std::sin(angle);
  for (Path& p : paths)
    for (Pt& q : p) {
      const double x = (q.x + slant * q.y) * stretch, y = q.y;
      q = Pt{c * x - s * y, s * x + c * y};
    }
  // An overshoot or hook where the pen leaves the surface.
  if (random.Chance(0.15) && !paths.empty()) {
    Path& p = paths[static_cast<size_t>(random.Integer(0, static_cast<int>(paths.size()) - 1))];
    if (p.size() >= 2) {
      const Pt a = p[p.size() - 2], b = p.back();
      double dir = std::atan2(b.y - a.y, b.x - a.x) + random.Uniform(-1.5, 1.5);
      const double length = random.Uniform(0.03, 0.12);
      const int n = random.Integer(2, 4);
      for (int i = 1; i <= n; ++i)
        p.push_back(Pt{b.x + std::cos(dir) * length * i / n, b.y + std::sin(dir) * length * i / n});
    }
  }
  if (random.Chance(0.3)) Tremble(paths, random.Uniform(0.004, 0.03), random);
  if (random.Chance(variation.fieldShare))
    return Round(paths, random.Integer(8, 22), random, random.Chance(0.2) ? 0.15 : 0.0);
  return Round(paths, 1000.0, random, 0.0);
}

std::vector<ink::InkStroke> Scribble(Random& random) {
  std::vector<Path> paths;
  const int kind = random.Integer(0, 5);
  if (kind == 0) {  // a zigzag of 4 to 9 turns
    Path& p = paths.emplace_back();
    const int turns = random.Integer(4, 9);
    const double angle = random.Uniform(0.0, kPi);
    const double amplitude = random.Uniform(0.2, 1.0);
    for (int i = 0; i <= turns; ++i) {
      const double u = static_cast<double>(i) / turns, v = (i % 2 ? amplitude : 0.0);
      p.push_back(
          Pt{std::cos(angle) * u - std::sin(angle) * v, std::sin(angle) * u + std::cos(angle) * v});
    }
  } else if (kind == 1) {  // hatching: 3 to 6 parallel lines
    const int lines = random.Integer(3, 6);
    const double angle = random.Uniform(0.0, kPi);
    for (int i = 0; i < lines; ++i) {
      const double off = i * random.Uniform(0.15, 0.3), length = random.Uniform(0.6, 1.0);
      paths.push_back(Path{Pt{-std::sin(angle) * off, std::cos(angle) * off},
                           Pt{std::cos(angle) * length - std::sin(angle) * off,
                              std::sin(angle) * length + std::cos(angle) * off}});
    }
  } else if (kind == 2) {  // a random scribble through 8 to 20 places
    Path& p = paths.emplace_back();
    const int places = random.Integer(8, 20);
    Pt at{0.0, 0.0};
    for (int i = 0; i < places; ++i) {
      const Pt next{random.Uniform(0.0, 1.0), random.Uniform(0.0, 1.0)};
      for (int k = 0; k < 6; ++k)
        p.push_back(Pt{at.x + (next.x - at.x) * k / 6.0, at.y + (next.y - at.y) * k / 6.0});
      at = next;
    }
  } else if (kind == 3) {  // a coil of 3 to 6 loops
    Path& p = paths.emplace_back();
    const int loops = random.Integer(3, 6);
    const double radius = random.Uniform(0.15, 0.4);
    for (int i = 0; i <= loops * 16; ++i) {
      const double t = 2 * kPi * i / 16.0;
      p.push_back(Pt{0.1 * t + radius * std::cos(t), radius * std::sin(t)});
    }
  } else if (kind == 4) {  // a dash, or two
    const int dashes = random.Integer(1, 2);
    const double angle = random.Uniform(-0.25, 0.25), bend = random.Uniform(-0.05, 0.05);
    for (int d = 0; d < dashes; ++d) {
      Path& p = paths.emplace_back();
      for (int i = 0; i <= 8; ++i) {
        const double u = i / 8.0;
        p.push_back(
            Pt{std::cos(angle) * u, std::sin(angle) * u + bend * std::sin(kPi * u) + 0.3 * d});
      }
    }
  } else {  // 3 to 6 short strokes scattered
    const int strokes = random.Integer(3, 6);
    for (int i = 0; i < strokes; ++i) {
      Path& p = paths.emplace_back();
      Pt at{random.Uniform(0.0, 1.0), random.Uniform(0.0, 1.0)};
      const double dir = random.Uniform(0.0, 2 * kPi), bend = random.Uniform(-0.5, 0.5);
      const double length = random.Uniform(0.1, 0.5);
      for (int k = 0; k <= 5; ++k) {
        p.push_back(at);
        const double a = dir + bend * k;
        at = Pt{at.x + std::cos(a) * length / 5, at.y + std::sin(a) * length / 5};
      }
    }
  }
  if (random.Chance(0.5)) Tremble(paths, random.Uniform(0.0, 0.02), random);
  if (random.Chance(0.5)) return Round(paths, random.Integer(8, 22), random, 0.0);
  return Round(paths, 1000.0, random, 0.0);
}

}  // namespace orsa_ink
