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

double Length(const Path& p) {
  double l = 0;
  for (size_t i = 1; i < p.size(); ++i) l += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
  return l;
}

// A stroke laid so that it begins at its higher end (the way most people write a stem, a 3 or a 9);
// true when it had to be turned.
bool FromTop(Path& p) {
  if (p.size() < 2 || p.front().y <= p.back().y) return false;
  std::reverse(p.begin(), p.end());
  return true;
}

// The index of the stroke that reaches lowest (a stem).
size_t Lowest(const std::vector<Path>& paths) {
  size_t best = 0;
  double low = -1e9;
  for (size_t k = 0; k < paths.size(); ++k)
    for (const Pt& q : paths[k])
      if (q.y > low) {
        low = q.y;
        best = k;
      }
  return best;
}

// The sharpest turn of a stroke between its shares `from` and `to` of its points (over a twentieth
// of them on either side), with its angle; 0 when it has too few points.
size_t SharpestTurn(const Path& p, double from, double to, double& turn) {
  turn = 0;
  if (p.size() < 12) return 0;
  const size_t span = std::max<size_t>(2, p.size() / 20);
  size_t at = 0;
  const size_t first = std::max(span, static_cast<size_t>(from * static_cast<double>(p.size())));
  const size_t last =
      std::min(p.size() - span, static_cast<size_t>(to * static_cast<double>(p.size())));
  for (size_t i = first; i < last; ++i) {
    const double a1 = std::atan2(p[i].y - p[i - span].y, p[i].x - p[i - span].x);
    const double a2 = std::atan2(p[i + span].y - p[i].y, p[i + span].x - p[i].x);
    double t = std::fabs(a2 - a1);
    if (t > kPi) t = 2 * kPi - t;
    if (t > turn) {
      turn = t;
      at = i;
    }
  }
  return at;
}

// A straight stroke from a to b, its points `step` apart.
Path Line(Pt a, Pt b, double step) {
  Path p{a};
  LineTo(p, a, b, step);
  return p;
}

bool FlaggedOne(std::vector<Path>& paths, Random& random) {
  Path& stem = paths[Longest(paths)];
  if (stem.size() < 2) return false;
  FromTop(stem);
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double h = bottom - top;
  // The flag rises from down-left to the stem's top, 35 to 70 degrees above the level (a flag laid
  // flatter is the top of a 7), and the pen goes on down the stem without lifting.
  const double length = h * random.Uniform(0.25, 0.6);
  const double angle = random.Uniform(0.61, 1.22);
  const Pt tip = stem.front();
  Path flag = Line(Pt{tip.x - length * std::cos(angle), tip.y + length * std::sin(angle)}, tip,
                   Spacing(stem));
  flag.insert(flag.end(), stem.begin() + 1, stem.end());
  stem = flag;
  return true;
}

bool FootedOne(std::vector<Path>& paths, Random& random) {
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double h = bottom - top;
  const Path& main = paths[Longest(paths)];
  double x;
  if (!XAt(main, bottom - 0.02 * h, x)) return false;
  const double half = h * random.Uniform(0.15, 0.3);
  const Pt from{x - half, bottom + random.Uniform(-0.03, 0.02)};
  paths.push_back(Line(from, Pt{x + half, from.y + random.Uniform(-0.03, 0.03)}, Spacing(main)));
  return true;
}

// A 7's top shortened to 35 to 65 % of its length: the part of the stroke before its corner (or the
// bar, when bar and stem were written apart).
bool ShortTopSeven(std::vector<Path>& paths, Random& random) {
  Path& p = paths[Longest(paths)];
  const double keep = random.Uniform(0.35, 0.65);
  if (paths.size() == 1) {
    double turn;
    const size_t corner = SharpestTurn(p, 0.05, 0.6, turn);
    if (corner == 0 || turn < 1.0) return false;
    // The top runs from the stroke's start to the corner when it begins at the top left.
    const bool topFirst = p.front().y <= p[corner].y;
    if (!topFirst) return false;
    const size_t cut = static_cast<size_t>((1.0 - keep) * static_cast<double>(corner));
    p.erase(p.begin(), p.begin() + static_cast<long>(cut));
    return true;
  }
  // The bar: the flattest other stroke, cut from its left end.
  size_t bar = paths.size();
  double flattest = 1e9;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (&paths[k] == &p || paths[k].size() < 4) continue;
    double l, r, t, b;
    Bounds({paths[k]}, l, r, t, b);
    if (r - l > 0 && (b - t) / (r - l) < flattest) {
      flattest = (b - t) / (r - l);
      bar = k;
    }
  }
  if (bar == paths.size() || flattest > 0.5) return false;
  Path& q = paths[bar];
  if (q.front().x > q.back().x) std::reverse(q.begin(), q.end());
  const size_t cut = static_cast<size_t>((1.0 - keep) * static_cast<double>(q.size()));
  q.erase(q.begin(), q.begin() + static_cast<long>(std::min(cut, q.size() - 2)));
  return true;
}

// A 7 with a level top and a straight, upright stem, the stem of a 1: the top laid straight to the
// corner, 30 to 60 % of the height long, from 6 degrees falling to 17 rising towards the corner (a
// 1's flag rises at 35 to 70), and the stem leaned so that its lowest point is under the corner,
// give or take a twentieth of the height. A 7 of one stroke stays one stroke; of two (top and stem
// apart), the top is the other stroke and ends at the stem's top.
bool UprightSeven(std::vector<Path>& paths, Random& random) {
  if (paths.empty() || paths.size() > 2) return false;
  const size_t k = paths.size() == 1 ? 0 : Lowest(paths);
  Path& p = paths[k];
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double h = bottom - top, high = top + 0.4 * h;
  size_t corner = 0;
  if (paths.size() == 1) {
    // The corner: the rightmost point of the top, which the stroke begins left of.
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i].y < high && p[i].x > p[corner].x) corner = i;
    if (p.front().y >= high || p[corner].x - p.front().x < 0.3 * (right - left)) return false;
  } else {
    // Top and stem apart: the top flat and high, the stem without a corner.
    FromTop(p);
    double l, r, t, b, turn;
    Bounds({paths[1 - k]}, l, r, t, b);
    if (r - l <= 0 || (b - t) / (r - l) > 0.5 || 0.5 * (t + b) > high) return false;
    if (SharpestTurn(p, 0.05, 0.95, turn) != 0 && turn >= 1.0) return false;
  }
  size_t lowest = corner;
  for (size_t i = corner; i < p.size(); ++i)
    if (p[i].y > p[lowest].y) lowest = i;
  const Pt c = p[corner], b = p[lowest];
  if (lowest == corner || b.y - c.y < 0.6 * h) return false;
  const double lean = h * random.Uniform(-0.05, 0.05);
  Path stem;
  for (size_t i = corner; i < p.size(); ++i) {
    const double t = std::clamp((p[i].y - c.y) / (b.y - c.y), 0.0, 1.0);
    stem.push_back(Pt{p[i].x - t * (b.x - c.x - lean), p[i].y});
  }
  const double length = h * random.Uniform(0.3, 0.6);
  const double angle = random.Uniform(-0.1, 0.3);
  Path bar =
      Line(Pt{c.x - length * std::cos(angle), c.y + length * std::sin(angle)}, c, Spacing(p));
  if (paths.size() == 1) {
    bar.insert(bar.end(), stem.begin() + 1, stem.end());
    p = bar;
  } else {
    p = stem;
    paths[1 - k] = bar;
  }
  return true;
}

bool CrossedSeven(std::vector<Path>& paths, Random& random) {
  if (paths.size() > 2) return false;
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double h = bottom - top, w = right - left;
  const Path& stem = paths[Lowest(paths)];
  const double y = top + h * random.Uniform(0.4, 0.6);
  double x;
  if (!XAt(stem, y, x)) return false;
  const double half = std::max(w, 0.3 * h) * random.Uniform(0.2, 0.35);
  const double tilt = random.Uniform(-0.05, 0.05);
  paths.push_back(Line(Pt{x - half, y + tilt}, Pt{x + half, y - tilt}, Spacing(stem)));
  return true;
}

bool SlashedZero(std::vector<Path>& paths, Random& random) {
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double h = bottom - top, w = right - left;
  // From up right to down left, or (less often) the other way; beyond the 0 or just inside.
  const double beyond = random.Uniform(-0.05, 0.12);
  Pt a{right + beyond * w, top - beyond * h}, b{left - beyond * w, bottom + beyond * h};
  if (random.Chance(0.25)) {
    a.x = left - beyond * w;
    b.x = right + beyond * w;
  }
  if (random.Chance(0.5)) std::swap(a, b);
  paths.push_back(Line(a, b, Spacing(paths[Longest(paths)])));
  return true;
}

bool BarredZero(std::vector<Path>& paths, Random& random) {
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const double h = bottom - top, w = right - left;
  const Pt c{0.5 * (left + right) + random.Uniform(-0.08, 0.08) * w,
             0.5 * (top + bottom) + random.Uniform(-0.1, 0.1) * h};
  // A short bar, level or steep, well inside the ring.
  const double half = random.Uniform(0.15, 0.3) * std::min(w, h);
  const double angle = random.Chance(0.6) ? random.Uniform(-0.3, 0.3) : random.Uniform(0.6, 1.2);
  paths.push_back(Line(Pt{c.x - half * std::cos(angle), c.y + half * std::sin(angle)},
                       Pt{c.x + half * std::cos(angle), c.y - half * std::sin(angle)},
                       Spacing(paths[Longest(paths)])));
  return true;
}

bool ZeroFromBottom(std::vector<Path>& paths, Random& random) {
  Path& p = paths[Longest(paths)];
  if (p.size() < 12) return false;
  // A closed ring only: its ends near each other.
  double left, right, top, bottom;
  Bounds({p}, left, right, top, bottom);
  const double size = std::max(right - left, bottom - top);
  if (std::hypot(p.front().x - p.back().x, p.front().y - p.back().y) > 0.25 * size) return false;
  size_t low = 0;
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i].y > p[low].y) low = i;
  const long shift = static_cast<long>(low) + random.Integer(-static_cast<int>(p.size() / 12),
                                                             static_cast<int>(p.size() / 12));
  const size_t at =
      static_cast<size_t>((shift % static_cast<long>(p.size()) + static_cast<long>(p.size())) %
                          static_cast<long>(p.size()));
  if (at == 0) return false;
  // The ring begun there: the part after it, then the part before it.
  Path ring(p.begin() + static_cast<long>(at), p.end());
  ring.insert(ring.end(), p.begin(), p.begin() + static_cast<long>(at) + 1);
  p = ring;
  return true;
}

// A 4 of two strokes: the stem (the stroke that reaches lowest) and the other (down and across);
// the other's higher end is its top.
bool FourParts(std::vector<Path>& paths, size_t& stem, size_t& other) {
  if (paths.size() != 2) return false;
  stem = Lowest(paths);
  other = 1 - stem;
  if (paths[stem].size() < 4 || paths[other].size() < 6) return false;
  FromTop(paths[stem]);
  FromTop(paths[other]);
  return true;
}

bool IsClosedFour(const std::vector<Path>& paths, size_t stem, size_t other) {
  double left, right, top, bottom;
  Bounds(paths, left, right, top, bottom);
  const Pt a = paths[other].front(), b = paths[stem].front();
  return std::hypot(a.x - b.x, a.y - b.y) < 0.15 * (bottom - top);
}

bool OpenFour(std::vector<Path>& paths, Random& random) {
  size_t stem, other;
  if (!FourParts(paths, stem, other) || !IsClosedFour(paths, stem, other)) return false;
  // The down stroke begun lower, away from the stem's top.
  Path& p = paths[other];
  const size_t cut = static_cast<size_t>(random.Uniform(0.2, 0.4) * static_cast<double>(p.size()));
  p.erase(p.begin(), p.begin() + static_cast<long>(cut));
  return true;
}

bool ClosedFour(std::vector<Path>& paths, Random&) {
  size_t stem, other;
  if (!FourParts(paths, stem, other) || IsClosedFour(paths, stem, other)) return false;
  // The down stroke begun at the stem's top.
  Path& p = paths[other];
  Path closed = Line(paths[stem].front(), p.front(), Spacing(p));
  closed.insert(closed.end(), p.begin() + 1, p.end());
  p = closed;
  return true;
}

bool LoopedTwo(std::vector<Path>& paths, Random& random) {
  Path& p = paths[Longest(paths)];
  const bool turned = FromTop(p);
  double turn;
  const size_t corner = SharpestTurn(p, 0.4, 0.95, turn);
  if (corner == 0 || turn < 1.0) {
    if (turned) std::reverse(p.begin(), p.end());
    return false;
  }
  // A small ring above and left of the corner, run round from the corner leftward and back.
  double left, right, top, bottom;
  Bounds({p}, left, right, top, bottom);
  const double r = random.Uniform(0.05, 0.1) * std::max(right - left, bottom - top);
  const Pt c = p[corner];
  const double toward = random.Uniform(1.7, 2.6);  // the ring's centre, up and to the left
  const Pt centre{c.x + r * std::cos(toward), c.y - r * std::sin(toward)};
  const double start = std::atan2(c.y - centre.y, c.x - centre.x);
  const int n = std::max(8, static_cast<int>(2 * kPi * r / Spacing(p)));
  Path ring;
  for (int i = 1; i < n; ++i) {
    const double a = start + 2 * kPi * i / n;
    ring.push_back(Pt{centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  ring.push_back(c);
  p.insert(p.begin() + static_cast<long>(corner) + 1, ring.begin(), ring.end());
  if (turned) std::reverse(p.begin(), p.end());
  return true;
}

bool FlatThree(std::vector<Path>& paths, Random& random) {
  Path& p = paths[Longest(paths)];
  if (p.size() < 12) return false;
  const bool turned = FromTop(p);
  double left, right, top, bottom;
  Bounds({p}, left, right, top, bottom);
  const double h = bottom - top;
  // The middle cusp: the leftmost point between 30 and 70 % of the height, past the start.
  size_t cusp = 0;
  for (size_t i = p.size() / 8; i + p.size() / 8 < p.size(); ++i)
    if (p[i].y > top + 0.3 * h && p[i].y < top + 0.7 * h && (cusp == 0 || p[i].x < p[cusp].x))
      cusp = i;
  double upperRight = -1e9;
  for (size_t i = 0; i < cusp; ++i) upperRight = std::max(upperRight, p[i].x);
  if (cusp == 0 || upperRight - p[cusp].x < 0.15 * h) {
    if (turned) std::reverse(p.begin(), p.end());
    return false;
  }
  // A bar along the top to the upper bowl's right, then straight down to the cusp.
  const double step = Spacing(p);
  const Pt begin{p.front().x, top + random.Uniform(0.0, 0.04) * h};
  Path flat = Line(begin, Pt{upperRight, top}, step);
  LineTo(flat, flat.back(), p[cusp], step);
  flat.insert(flat.end(), p.begin() + static_cast<long>(cusp) + 1, p.end());
  p = flat;
  if (turned) std::reverse(p.begin(), p.end());
  return true;
}

bool CurledNine(std::vector<Path>& paths, Random& random) {
  Path& p = paths[Longest(paths)];
  if (p.size() < 12) return false;
  // The tail runs down to the stroke's end when the stroke is written from the loop: its last
  // quarter turned more and more to the left (a vector down becomes one to the left).
  const bool turned = FromTop(p);
  const size_t from = p.size() - p.size() / 4;
  const double most = random.Uniform(1.2, 2.4);
  Path bent(p.begin(), p.begin() + static_cast<long>(from));
  for (size_t i = from; i < p.size(); ++i) {
    const double a =
        most * static_cast<double>(i - from + 1) / static_cast<double>(p.size() - from);
    const double dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
    bent.push_back(Pt{bent.back().x + dx * std::cos(a) - dy * std::sin(a),
                      bent.back().y + dx * std::sin(a) + dy * std::cos(a)});
  }
  p = bent;
  if (turned) std::reverse(p.begin(), p.end());
  return true;
}

// Where segments (i, i + 1) and (j, j + 1) of a stroke cross.
bool Cross(const Path& p, size_t i, size_t j) {
  const Pt a = p[i], b = p[i + 1], c = p[j], d = p[j + 1];
  const double d1 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  const double d2 = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
  const double d3 = (d.x - c.x) * (a.y - c.y) - (d.y - c.y) * (a.x - c.x);
  const double d4 = (d.x - c.x) * (b.y - c.y) - (d.y - c.y) * (b.x - c.x);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

bool TwoCircleEight(std::vector<Path>& paths, Random&) {
  if (paths.size() != 1 || paths[0].size() < 16) return false;
  Path& p = paths[0];
  double left, right, top, bottom;
  Bounds({p}, left, right, top, bottom);
  const double middle = 0.5 * (top + bottom), h = bottom - top;
  // The crossing nearest the middle of the height, its two passes a fifth of the stroke apart.
  size_t best = 0, bestJ = 0;
  double nearest = 0.25 * h;
  const size_t gap = p.size() / 5;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    for (size_t j = i + gap; j + 1 < p.size(); ++j)
      if (Cross(p, i, j) && std::fabs(p[i].y - middle) < nearest) {
        nearest = std::fabs(p[i].y - middle);
        best = i;
        bestJ = j;
      }
  if (bestJ == 0) return false;
  // The ring between the two passes, and the rest as the other.
  Path ring(p.begin() + static_cast<long>(best) + 1, p.begin() + static_cast<long>(bestJ) + 1);
  Path rest(p.begin(), p.begin() + static_cast<long>(best) + 1);
  rest.insert(rest.end(), p.begin() + static_cast<long>(bestJ) + 1, p.end());
  if (ring.size() < 4 || rest.size() < 4) return false;
  paths = {rest, ring};
  return true;
}

using StyleChange = bool (*)(std::vector<Path>&, Random&);
struct StyleEntry {
  Style style;
  int digit;
  double share;  // of the training copies of the digit given the style
  StyleChange change;
};
constexpr StyleEntry kStyleTable[] = {
    {Style::kFlaggedOne, 1, 0.3, FlaggedOne},           // 3 in 10 of the 1s
    {Style::kFootedOne, 1, 0.2, FootedOne},             // 1 in 5
    {Style::kShortTopSeven, 7, 0.25, ShortTopSeven},    // 1 in 4 of the 7s
    {Style::kUprightSeven, 7, 0.2, UprightSeven},       // 1 in 5
    {Style::kCrossedSeven, 7, 0.3, CrossedSeven},       // 3 in 10 (of one or two strokes)
    {Style::kSlashedZero, 0, 0.1, SlashedZero},         // 1 in 10 of the 0s
    {Style::kBarredZero, 0, 0.06, BarredZero},          // 6 in 100
    {Style::kZeroFromBottom, 0, 0.15, ZeroFromBottom},  // 15 in 100 (of the closed rings)
    {Style::kOpenFour, 4, 0.25, OpenFour},              // 1 in 4 of the closed 4s
    {Style::kClosedFour, 4, 0.1, ClosedFour},           // 1 in 10 of the open 4s (a 9 is near)
    {Style::kLoopedTwo, 2, 0.15, LoopedTwo},            // 15 in 100 of the 2s
    {Style::kFlatThree, 3, 0.15, FlatThree},            // 15 in 100 of the 3s
    {Style::kCurledNine, 9, 0.15, CurledNine},          // 15 in 100 of the 9s
    {Style::kTwoCircleEight, 8, 0.15, TwoCircleEight},  // 15 in 100 of the one-stroke 8s
};
static_assert(std::size(kStyleTable) == kStyleCount);

const StyleEntry& EntryOf(Style style) {
  return kStyleTable[static_cast<int>(style)];
}

// Ways of writing that some people and schools have, each given now and then to a digit of its
// kind: at most one of those that change the digit's own strokes, and marks (a foot, a bar, a
// slash) beside them.
void AddStyle(std::vector<Path>& paths, int label, Random& random) {
  if (paths.empty()) return;
  for (const StyleEntry& e : kStyleTable)
    if (e.digit == label && random.Chance(e.share)) e.change(paths, random);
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

namespace {

// A short overshoot or hook at the stroke's end, of 3 to 12 % of the size.
void Hook(Path& p, Random& random) {
  if (p.size() < 2) return;
  const Pt a = p[p.size() - 2], b = p.back();
  const double dir = std::atan2(b.y - a.y, b.x - a.x) + random.Uniform(-1.5, 1.5);
  const double length = random.Uniform(0.03, 0.12);
  const int n = random.Integer(2, 4);
  for (int i = 1; i <= n; ++i)
    p.push_back(Pt{b.x + std::cos(dir) * length * i / n, b.y + std::sin(dir) * length * i / n});
}

// The strokes as a device delivers them: the pen moves along each stroke at a speed that falls in
// the turns (as the cube root of the curvature) and at the stroke's ends, and the device reports
// where it is at its rate, from a browser's coalesced 60 Hz to a tablet's 240 Hz; the first point
// is where the pen landed, the last where it rose, which is lost now and then; a finger or a coarse
// digitiser adds a little noise to every point.
void SampleAtRate(std::vector<Path>& paths, Random& random) {
  constexpr double kRates[] = {60, 60, 60, 90, 100, 120, 133, 200, 240};
  const double rate = kRates[random.Integer(0, static_cast<int>(std::size(kRates)) - 1)];
  const double speed = random.Uniform(2.0, 10.0);  // sizes a second along a straight
  const double noise = random.Chance(0.4) ? random.Uniform(0.0, 0.008) : 0.0;
  for (Path& p : paths) {
    if (p.size() < 2) continue;
    const bool lose = random.Chance(0.12);
    const double length = Length(p);
    // The time at each point.
    std::vector<double> time(p.size(), 0.0);
    double along = 0.0;
    for (size_t i = 1; i < p.size(); ++i) {
      const double l = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
      double curvature = 0.0;
      if (i + 1 < p.size() && l > 0) {
        const double a1 = std::atan2(p[i].y - p[i - 1].y, p[i].x - p[i - 1].x);
        const double a2 = std::atan2(p[i + 1].y - p[i].y, p[i + 1].x - p[i].x);
        double turn = std::fabs(a2 - a1);
        if (turn > kPi) turn = 2 * kPi - turn;
        curvature = turn / std::max(l, 1e-3);
      }
      along += l;
      const double ends = std::min({1.0, 0.3 + std::min(along, length - along) / 0.08});
      const double v = speed * ends * std::min(1.0, std::cbrt(4.0 / std::max(curvature, 1e-9)));
      time[i] = time[i - 1] + l / v;
    }
    Path q{p.front()};
    size_t seg = 1;
    for (double t = random.Uniform(0.0, 1.0) / rate; t < time.back(); t += 1.0 / rate) {
      while (seg + 1 < p.size() && time[seg] < t) ++seg;
      const double span = time[seg] - time[seg - 1];
      const double u = span > 0 ? std::clamp((t - time[seg - 1]) / span, 0.0, 1.0) : 1.0;
      q.push_back(Pt{p[seg - 1].x + u * (p[seg].x - p[seg - 1].x),
                     p[seg - 1].y + u * (p[seg].y - p[seg - 1].y)});
    }
    if (!lose || q.size() < 3) q.push_back(p.back());
    if (noise > 0)
      for (Pt& r : q) r = Pt{r.x + noise * random.Normal(), r.y + noise * random.Normal()};
    p = q;
  }
}

}  // namespace

int StyleDigit(Style style) {
  return EntryOf(style).digit;
}

bool ApplyStyle(std::vector<ink::InkStroke>& ink, Style style, Random& random) {
  std::vector<Path> paths = Unit(ink);
  if (paths.empty() || !EntryOf(style).change(paths, random)) return false;
  ink = Round(paths, 1000.0, random, 0.0);
  return true;
}

std::vector<ink::InkStroke> Augment(const std::vector<ink::InkStroke>& ink, int label,
                                    const Variation& variation, Random& random) {
  std::vector<Path> paths = Unit(ink);
  if (variation.styles) AddStyle(paths, label, random);
  if (random.Chance(variation.join)) JoinStrokes(paths, random);
  if (random.Chance(variation.split)) SplitStroke(paths);
  // Some people write a stroke the other way round.
  for (Path& p : paths)
    if (random.Chance(0.1)) std::reverse(p.begin(), p.end());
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
  // An overshoot or hook where the pen leaves the surface, and now and then where it lands.
  if (random.Chance(0.15) && !paths.empty())
    Hook(paths[static_cast<size_t>(random.Integer(0, static_cast<int>(paths.size()) - 1))], random);
  if (random.Chance(0.08) && !paths.empty()) {
    Path& p = paths[static_cast<size_t>(random.Integer(0, static_cast<int>(paths.size()) - 1))];
    std::reverse(p.begin(), p.end());
    Hook(p, random);
    std::reverse(p.begin(), p.end());
  }
  if (random.Chance(0.3)) Tremble(paths, random.Uniform(0.004, 0.03), random);
  if (random.Chance(variation.hardware)) SampleAtRate(paths, random);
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
