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

// Writes paths out as whole units: at `height` units for the ink's height (or its larger side,
// when it is flat), shifted by a random fraction of a unit first; repeated points dropped.
std::vector<ink::InkStroke> Round(const std::vector<Path>& paths, double height, Random& random,
                                  double jitter) {
  double top = 1e9, bottom = -1e9, left = 1e9, right = -1e9;
  for (const Path& p : paths)
    for (const Pt& q : p) {
      top = std::min(top, q.y);
      bottom = std::max(bottom, q.y);
      left = std::min(left, q.x);
      right = std::max(right, q.x);
    }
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

std::vector<ink::InkStroke> Augment(const std::vector<ink::InkStroke>& ink, Random& random,
                                    double fieldShare) {
  std::vector<Path> paths = Unit(ink);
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
  if (random.Chance(fieldShare))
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
