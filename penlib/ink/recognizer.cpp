// Splitting an entry into characters and reading it: strokes grouped by horizontal overlap and
// crossing, lone small strokes joined to their neighbours, dots near the baseline taken as decimal
// points, and the scratch-out test. Called by the hand-writing fields, the ink tool and the tests.
#include "penlib/ink/recognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "penlib/ink/character.h"
#include "penlib/ink/ink_box.h"
#include "penlib/ink/network.h"

namespace penlib::ink {
namespace {

// Share of the narrower of two x-extents that the other covers; extents narrower than
// `minWidth` count as that wide around their centre, so that thin vertical strokes still
// overlap what they cross.
double Overlap(const Box& a, const Box& b, double minWidth) {
  auto widen = [minWidth](const Box& x, double& l, double& r) {
    l = x.left;
    r = x.right;
    if (r - l < minWidth) {
      const double c = 0.5 * (l + r);
      l = c - 0.5 * minWidth;
      r = c + 0.5 * minWidth;
    }
  };
  double al, ar, bl, br;
  widen(a, al, ar);
  widen(b, bl, br);
  const double overlap = std::min(ar, br) - std::max(al, bl);
  const double narrower = std::min(ar - al, br - bl);
  return narrower > 0.0 ? overlap / narrower : 0.0;
}

// True when segments ab and cd intersect or touch.
bool SegmentsMeet(const InkPoint& a, const InkPoint& b, const InkPoint& c, const InkPoint& d) {
  auto cross = [](const InkPoint& o, const InkPoint& p, const InkPoint& q) {
    // Differences of int coordinates need 33 bits and their products 66: taken in doubles of
    // the 64-bit differences (exact up to 2^53, and the sign is all that counts).
    const double a = static_cast<double>(static_cast<int64_t>(p.x) - o.x) *
                     static_cast<double>(static_cast<int64_t>(q.y) - o.y);
    const double b = static_cast<double>(static_cast<int64_t>(p.y) - o.y) *
                     static_cast<double>(static_cast<int64_t>(q.x) - o.x);
    return a > b ? 1 : (a < b ? -1 : 0);
  };
  auto within = [](const InkPoint& o, const InkPoint& p, const InkPoint& q) {
    return std::min(o.x, p.x) <= q.x && q.x <= std::max(o.x, p.x) && std::min(o.y, p.y) <= q.y &&
           q.y <= std::max(o.y, p.y);
  };
  const int d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) ||
         (d3 == 0 && within(a, b, c)) || (d4 == 0 && within(a, b, d));
}

// True when the ink of `a` crosses or touches that of `b`.
bool StrokesMeet(const InkStroke& a, const InkStroke& b) {
  for (size_t i = 0; i + 1 < a.size(); ++i)
    for (size_t j = 0; j + 1 < b.size(); ++j)
      if (SegmentsMeet(a[i], a[i + 1], b[j], b[j + 1])) return true;
  return false;
}

// True when the ink of `s` passes through the row y within [left - margin, right + margin]:
// a stem running through a short stroke's span at the stroke's height.
bool PassesThrough(const InkStroke& s, double y, double left, double right, double margin) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const InkPoint& a = s[i];
    const InkPoint& b = s[i + 1];
    if (y < std::min(a.y, b.y) || y > std::max(a.y, b.y)) continue;
    double lo, hi;
    if (a.y == b.y) {
      lo = std::min(a.x, b.x);
      hi = std::max(a.x, b.x);
    } else {
      lo = hi =
          a.x + (y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
    }
    if (hi >= left - margin && lo <= right + margin) return true;
  }
  return false;
}

// How an entry is cut into characters. The shares are of the digits' height: the tallest
// stroke's, or at least kHeightOfField of the field's when the entry is short.
constexpr double kHeightOfField = 0.6;
// A small stroke (a point, a bar, a dash) is at most this big in either direction.
constexpr double kSmallStroke = 0.3;
// A decimal point sits on the baseline: its centre at least kPointCentre and its bottom at
// least kPointBottom of the way down the band of the digits' strokes (a 7's crossbar at
// mid-height may reach below the middle, but not down there)...
constexpr double kPointCentre = 0.55;
constexpr double kPointBottom = 0.8;
// ...and no digit's stroke holds it within its width with its bottom kPointHeld or more above
// the stroke's own bottom, nor comes within kPointReach pixels of it at its height.
constexpr double kPointHeld = 0.1;
constexpr double kPointReach = 0.5;
// A stroke joins the character whose x-extent overlaps at least kJoinOverlap of the narrower of
// the two; extents narrower than kThinStroke count as that wide around their centre, so that
// thin vertical strokes still overlap what they cross.
constexpr double kJoinOverlap = 0.3;
constexpr double kThinStroke = 0.1;
// A small stroke alone that is no decimal point (a 5's bar written just right of its body)
// joins the nearest character at most kBesideGap from it.
constexpr double kBesideGap = 0.3;

// What the thresholds are measured against: each stroke's box, the digits' height, the size of
// a small stroke and the band of the strokes larger than that.
struct EntryScale {
  std::vector<Box> boxes;
  double height = 0.0;
  double small = 1.0;
  Box band;
  bool Small(const Box& b) const { return b.Size() <= small; }
};

EntryScale ScaleOf(std::span<const InkStroke> strokes, const EntryOptions& options) {
  EntryScale e;
  e.boxes.resize(strokes.size());
  for (size_t i = 0; i < strokes.size(); ++i) {
    e.boxes[i] = BoxOf(strokes[i]);
    if (!e.boxes[i].Empty()) e.height = std::max<double>(e.height, e.boxes[i].Height());
  }
  if (options.fieldHeight > 0) e.height = std::max(e.height, kHeightOfField * options.fieldHeight);
  e.small = std::max(1.0, kSmallStroke * e.height);
  for (const Box& b : e.boxes)
    if (!b.Empty() && !e.Small(b)) e.band.Add(b);
  return e;
}

// One character of an entry as it is put together: its strokes and their box.
struct Candidate {
  std::vector<int> strokes;
  Box box;
  bool dot = false;  // a decimal point, which nothing joins
  void Take(int stroke, const Box& b) {
    strokes.push_back(stroke);
    box.Add(b);
  }
};

// True when stroke `i` is a decimal point: small, low in the band of the digits (or of the
// field, without digits), and clear of every digit's stroke.
bool IsDecimalPoint(std::span<const InkStroke> strokes, const EntryScale& e, size_t i) {
  const Box& b = e.boxes[i];
  if (!e.Small(b)) return false;
  const double centre = 0.5 * (static_cast<double>(b.top) + b.bottom);
  if (!e.band.Empty() &&
      (centre < e.band.top + kPointCentre * static_cast<double>(e.band.Height()) ||
       b.bottom < e.band.top + kPointBottom * static_cast<double>(e.band.Height())))
    return false;
  const double middle = 0.5 * (static_cast<double>(b.left) + b.right);
  for (size_t j = 0; j < strokes.size(); ++j) {
    const Box& o = e.boxes[j];
    if (j == i || o.Empty() || e.Small(o)) continue;
    if (StrokesMeet(strokes[i], strokes[j]) ||
        PassesThrough(strokes[j], centre, b.left, b.right, kPointReach) ||
        (middle > o.left && middle < o.right && b.bottom <= o.bottom - kPointHeld * e.height))
      return false;
  }
  return true;
}

// The right end of a box's extent widened as Overlap widens it.
double WidenedRight(const Box& b, double minWidth) {
  const double l = b.left, r = b.right;
  return r - l < minWidth ? 0.5 * (l + r) + 0.5 * minWidth : r;
}

// The character (not a point) whose extent overlaps `b` most, at least kJoinOverlap; the later
// of equals. Null when none does. `live` holds the indexes of the characters (not points) that
// a stroke may still join, ascending. The strokes come from left to right, and a stroke's
// extent, widened, begins no further left than its left edge less half the least width: a
// character whose widened extent ends before that overlaps no stroke to come, so it never grows
// again and leaves `live`. Weighing each stroke against the characters still in reach gives what
// weighing it against them all gives.
Candidate* MostOverlapping(std::vector<Candidate>& chars, std::vector<size_t>& live, const Box& b,
                           const EntryScale& e) {
  const double minWidth = kThinStroke * e.height;
  // Left of every stroke to come's widened extent, with a pixel to spare.
  const double reach = static_cast<double>(b.left) - 0.5 * minWidth - 1.0;
  Candidate* most = nullptr;
  double best = kJoinOverlap;
  size_t kept = 0;
  for (size_t i : live) {
    Candidate& c = chars[i];
    if (WidenedRight(c.box, minWidth) < reach) continue;
    live[kept++] = i;
    const double o = Overlap(c.box, b, minWidth);
    if (o >= best) {
      best = o;
      most = &c;
    }
  }
  live.resize(kept);
  return most;
}

// A character of one small stroke that is no point overlaps no other: it joins the nearest
// character of larger ink beside it (the later of equals), when one is near enough, and is
// left empty. The characters are in the order of their left edges (each begins with its
// leftmost stroke), and a lone small one's box never changes: taken from left to right, a larger
// character comes within reach once its left edge is near enough, and one whose right edge has
// fallen further behind than the reach never takes another (it could only grow by taking one),
// so each lone stroke is weighed against the few within reach, in the order of the characters.
void JoinLoneSmallStrokes(std::vector<Candidate>& chars, const EntryScale& e) {
  const double beside = kBesideGap * e.height;
  auto large = [&](const Candidate& d) { return !d.dot && !d.strokes.empty() && !e.Small(d.box); };
  std::vector<size_t> near;  // the larger characters within reach, ascending
  size_t next = 0;           // the first character not yet looked at for `near`
  for (Candidate& c : chars) {
    if (c.dot || c.strokes.size() != 1 || !e.Small(c.box)) continue;
    // Larger characters whose left edge is within reach of this one's right edge (which lies at
    // most e.small right of its left edge), with a pixel to spare.
    const double until = static_cast<double>(c.box.left) + e.small + beside + 1.0;
    for (; next < chars.size() && static_cast<double>(chars[next].box.left) <= until; ++next) {
      if (large(chars[next])) near.push_back(next);
    }
    Candidate* nearest = nullptr;
    double best = beside;
    size_t kept = 0;
    for (size_t i : near) {
      Candidate& d = chars[i];
      const double behind = static_cast<double>(c.box.left) - d.box.right;
      if (behind > beside) continue;  // out of reach of this one and of every one after it
      near[kept++] = i;
      const double gap = std::max({0.0, static_cast<double>(d.box.left) - c.box.right, behind});
      if (gap <= best) {
        best = gap;
        nearest = &d;
      }
    }
    near.resize(kept);
    if (!nearest) continue;
    nearest->Take(c.strokes.front(), c.box);
    c.strokes.clear();
  }
}

}  // namespace

CharMatch RecognizeCharacter(std::span<const InkStroke> strokes) {
  return ReadCharacter(BuiltinModel(), strokes);
}

std::vector<EntryChar> SplitEntry(std::span<const InkStroke> strokes, const EntryOptions& options) {
  const EntryScale scale = ScaleOf(strokes, options);
  std::vector<int> order;
  for (size_t i = 0; i < strokes.size(); ++i)
    if (!scale.boxes[i].Empty()) order.push_back(static_cast<int>(i));
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return scale.boxes[static_cast<size_t>(a)].left < scale.boxes[static_cast<size_t>(b)].left;
  });
  std::vector<Candidate> chars;
  std::vector<size_t> live;  // the characters a stroke may still join (MostOverlapping)
  for (int i : order) {
    const Box& b = scale.boxes[static_cast<size_t>(i)];
    if (IsDecimalPoint(strokes, scale, static_cast<size_t>(i))) {
      chars.push_back(Candidate{{i}, b, true});
      continue;
    }
    Candidate* most = MostOverlapping(chars, live, b, scale);
    if (most) {
      most->Take(i, b);
    } else {
      live.push_back(chars.size());
      chars.push_back(Candidate{{i}, b, false});
    }
  }
  JoinLoneSmallStrokes(chars, scale);
  // Recognise the digits, then put everything in reading order.
  std::vector<EntryChar> out;
  std::vector<InkStroke> group;
  for (Candidate& c : chars) {
    if (c.strokes.empty()) continue;
    EntryChar& e = out.emplace_back();
    std::sort(c.strokes.begin(), c.strokes.end());
    e.strokes = c.strokes;
    e.left = c.box.left;
    e.right = c.box.right;
    e.top = c.box.top;
    e.bottom = c.box.bottom;
    if (c.dot) {
      e.ch = '.';
      continue;
    }
    group.clear();
    for (int k : c.strokes) group.push_back(strokes[static_cast<size_t>(k)]);
    e.ch = RecognizeCharacter(group).ch;
  }
  std::stable_sort(out.begin(), out.end(), [](const EntryChar& a, const EntryChar& b) {
    return static_cast<int64_t>(a.left) + a.right < static_cast<int64_t>(b.left) + b.right;
  });
  return out;
}

std::string RecognizeEntry(std::span<const InkStroke> strokes, const EntryOptions& options) {
  std::string text;
  for (const EntryChar& c : SplitEntry(strokes, options))
    if (c.ch != 0) text.push_back(c.ch);
  return text;
}

bool IsScratchOut(std::span<const InkStroke> entry, const InkStroke& stroke) {
  if (stroke.size() < 2) return false;
  const Box area = BoxOf(entry);
  if (area.Empty()) return false;
  const Box b = BoxOf(stroke);
  const double dx = static_cast<double>(stroke.back().x) - stroke.front().x;
  const double dy = static_cast<double>(stroke.back().y) - stroke.front().y;
  const double chord = std::hypot(dx, dy);
  if (chord <= 0.0) return false;
  double length = 0.0, deviation = 0.0;
  for (size_t i = 0; i < stroke.size(); ++i) {
    if (i > 0)
      length += std::hypot(static_cast<double>(stroke[i].x) - stroke[i - 1].x,
                           static_cast<double>(stroke[i].y) - stroke[i - 1].y);
    const double off = std::fabs((static_cast<double>(stroke[i].x) - stroke.front().x) * dy -
                                 (static_cast<double>(stroke[i].y) - stroke.front().y) * dx) /
                       chord;
    deviation = std::max(deviation, off);
  }
  // Near-straight and near-horizontal.
  if (chord < 0.9 * length || deviation > 0.15 * chord + 1.0) return false;
  if (std::fabs(dy) > 0.3 * std::fabs(dx)) return false;
  // Across most of the entry, and long compared with its height.
  const double covered =
      static_cast<double>(std::min(b.right, area.right)) - std::max(b.left, area.left);
  if (covered < 0.75 * area.Width() || chord < 0.8 * area.Height()) return false;
  // Through the middle of the entry, not along its top or its bottom.
  const double middle = 0.5 * (static_cast<double>(stroke.front().y) + stroke.back().y);
  return middle >= area.top + 0.2 * area.Height() && middle <= area.bottom - 0.2 * area.Height();
}

}  // namespace penlib::ink
