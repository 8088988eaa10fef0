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

}  // namespace

CharMatch RecognizeCharacter(std::span<const InkStroke> strokes) {
  return ReadCharacter(BuiltinModel(), strokes);
}

std::vector<EntryChar> SplitEntry(std::span<const InkStroke> strokes, const EntryOptions& options) {
  std::vector<Box> boxes(strokes.size());
  double height = 0.0;
  for (size_t i = 0; i < strokes.size(); ++i) {
    boxes[i] = BoxOf(strokes[i]);
    if (!boxes[i].Empty()) height = std::max<double>(height, boxes[i].Height());
  }
  if (options.fieldHeight > 0) height = std::max(height, 0.6 * options.fieldHeight);
  // A small stroke is at most this big in either direction.
  const double small = std::max(1.0, 0.3 * height);
  Box band;
  for (size_t i = 0; i < strokes.size(); ++i)
    if (!boxes[i].Empty() && boxes[i].Size() > small) band.Add(boxes[i]);

  std::vector<EntryChar> chars;
  std::vector<int> order;
  for (size_t i = 0; i < strokes.size(); ++i)
    if (!boxes[i].Empty()) order.push_back(static_cast<int>(i));
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return boxes[static_cast<size_t>(a)].left < boxes[static_cast<size_t>(b)].left;
  });
  std::vector<Box> charBoxes;
  std::vector<bool> isDot;
  // Adds stroke `stroke`, whose box is `b`, to character `c`, whose sides become the union's.
  auto joinStroke = [&](size_t c, int stroke, const Box& b) {
    chars[c].strokes.push_back(stroke);
    Box& u = charBoxes[c];
    u.Add(b);
    chars[c].left = u.left;
    chars[c].right = u.right;
    chars[c].top = u.top;
    chars[c].bottom = u.bottom;
  };
  for (int i : order) {
    const Box& b = boxes[static_cast<size_t>(i)];
    const bool tiny = b.Size() <= small;
    // A decimal point: a small dot or dash in the lower part of the digits' band (or, without
    // digits, of the field).
    const double bandTop = band.Empty() ? 0.0 : band.top;
    const double bandHeight = band.Empty() ? height : band.Height();
    const double centre = 0.5 * (static_cast<double>(b.top) + b.bottom);
    // It sits on the baseline: its centre low in the band and its bottom near the band's
    // bottom (a 7's crossbar at mid-height may reach below the middle, but not down there).
    // And no other stroke crosses it or runs through its span at its height, as a digit's stem
    // runs through a crossbar, nor holds it within its width clearly above its own bottom.
    bool dot = tiny && (band.Empty() || (centre >= bandTop + 0.55 * bandHeight &&
                                         b.bottom >= bandTop + 0.8 * bandHeight));
    for (size_t j = 0; dot && j < strokes.size(); ++j)
      if (static_cast<int>(j) != i && !boxes[j].Empty() && boxes[j].Size() > small &&
          (StrokesMeet(strokes[static_cast<size_t>(i)], strokes[j]) ||
           PassesThrough(strokes[j], centre, b.left, b.right, 0.5) ||
           (0.5 * (static_cast<double>(b.left) + b.right) > boxes[j].left &&
            0.5 * (static_cast<double>(b.left) + b.right) < boxes[j].right &&
            b.bottom <= boxes[j].bottom - 0.1 * height)))
        dot = false;
    if (dot) {
      chars.push_back(EntryChar{{i}, '.', b.left, b.right, b.top, b.bottom});
      charBoxes.push_back(b);
      isDot.push_back(true);
      continue;
    }
    // Join the character whose strokes overlap this one's extent most, if they overlap enough.
    int join = -1;
    double best = 0.3;
    for (size_t c = 0; c < chars.size(); ++c) {
      if (isDot[c]) continue;
      const double o = Overlap(charBoxes[c], b, 0.1 * height);
      if (o >= best) {
        best = o;
        join = static_cast<int>(c);
      }
    }
    if (join < 0) {
      chars.push_back(EntryChar{{i}, 0, b.left, b.right, b.top, b.bottom});
      charBoxes.push_back(b);
      isDot.push_back(false);
    } else {
      joinStroke(static_cast<size_t>(join), i, b);
    }
  }
  // A small stroke that is no decimal point and overlaps no character (a 5's bar written just
  // right of its body) is no character by itself: it joins the nearest character beside it.
  for (size_t c = 0; c < chars.size(); ++c) {
    if (isDot[c] || chars[c].strokes.size() != 1) continue;
    const Box& b = charBoxes[c];
    if (b.Size() > small) continue;
    int join = -1;
    double best = 0.3 * height;
    for (size_t d = 0; d < chars.size(); ++d) {
      if (d == c || isDot[d] || chars[d].strokes.empty()) continue;
      const Box& o = charBoxes[d];
      if (o.Size() <= small) continue;
      const double gap = std::max(
          {0.0, static_cast<double>(o.left) - b.right, static_cast<double>(b.left) - o.right});
      if (gap <= best) {
        best = gap;
        join = static_cast<int>(d);
      }
    }
    if (join < 0) continue;
    joinStroke(static_cast<size_t>(join), chars[c].strokes.front(), b);
    chars[c].strokes.clear();
  }
  for (size_t c = chars.size(); c-- > 0;)
    if (chars[c].strokes.empty()) {
      chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(c));
      charBoxes.erase(charBoxes.begin() + static_cast<std::ptrdiff_t>(c));
      isDot.erase(isDot.begin() + static_cast<std::ptrdiff_t>(c));
    }
  // Recognise the digits, then put everything in reading order.
  std::vector<InkStroke> group;
  for (size_t c = 0; c < chars.size(); ++c) {
    if (isDot[c]) continue;
    std::sort(chars[c].strokes.begin(), chars[c].strokes.end());
    group.clear();
    for (int s : chars[c].strokes) group.push_back(strokes[static_cast<size_t>(s)]);
    chars[c].ch = RecognizeCharacter(group).ch;
  }
  std::stable_sort(chars.begin(), chars.end(), [](const EntryChar& a, const EntryChar& b) {
    return static_cast<int64_t>(a.left) + a.right < static_cast<int64_t>(b.left) + b.right;
  });
  return chars;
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
