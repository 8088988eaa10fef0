#include "penlib/ink/recognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "penlib/ink/ink_box.h"
#include "penlib/ink/matcher.h"

// The digit templates, generated from real writers' digits by cafe-orsa-ink-train.
#include "penlib/ink/digit_templates.inc"

namespace penlib::ink {
namespace {

// One compiled-in image model: its weights are two-character codes times a step per layer.
ImageModel DecodeModel(const FeatureParams& features, int hidden, std::span<const float> mean,
                       std::span<const float> scale, std::span<const float> b1,
                       std::span<const float> b2, const char* w1, float w1_step, const char* w2,
                       float w2_step) {
  ImageModel m;
  m.features = features;
  m.dim = FeatureDim(m.features);
  m.hidden = hidden;
  m.mean.assign(mean.begin(), mean.end());
  m.scale.assign(scale.begin(), scale.end());
  if (m.hidden > 0) m.b1.assign(b1.begin(), b1.end());
  m.b2.assign(b2.begin(), b2.end());
  auto weights = [](const char* codes, size_t count, float step, std::vector<float>& out) {
    out.resize(count);
    for (size_t i = 0; i < count; ++i)
      out[i] = static_cast<float>((codes[2 * i] - '#') * 91 + (codes[2 * i + 1] - '#') -
                                  builtin::kWeightZero) *
               step;
  };
  const size_t width = static_cast<size_t>(m.hidden > 0 ? m.hidden : m.dim);
  if (m.hidden > 0)
    weights(w1, static_cast<size_t>(m.hidden) * static_cast<size_t>(m.dim), w1_step, m.w1);
  weights(w2, 10 * width, w2_step, m.w2);
  return m;
}

// Decodes the compiled-in templates once.
TemplateSet DecodeBuiltin() {
  namespace b = builtin;
  TemplateSet set;
  set.features = FeatureParams{b::kGrid, b::kOrientations, b::kStep, b::kRoot, b::kBlur};
  set.match = MatchParams{b::kAngleWeight, b::kMismatchPenalty, b::kBand, b::kMaxJoined};
  set.components = b::kComponents;
  set.mean.assign(std::begin(b::kMean), std::end(b::kMean));
  set.basis.assign(std::begin(b::kBasis), std::end(b::kBasis));
  set.shape_step = b::kShapeStep;
  set.candidates = b::kCandidates;
  set.shape_weight = b::kShapeWeight;
  set.beta = b::kBeta;
  set.neighbours = b::kNeighbours;
  set.reject_distance = b::kRejectDistance;
  set.max_ink_ratio = b::kMaxInkRatio;
  set.smooth = SmoothParams{b::kSmoothSize, b::kSmoothSigma};
  set.field_templates = b::kFieldTemplates;
  set.jitter_margin = b::kJitterMargin;
  set.jitter_rotate = b::kJitterRotate;
  set.jitter_slant = b::kJitterSlant;
  const size_t count = static_cast<size_t>(b::kTemplateCount);
  set.labels.assign(b::kLabels, b::kLabels + count);  // stored as the digits themselves
  set.shapes.resize(count * static_cast<size_t>(b::kComponents));
  for (size_t i = 0; i < set.shapes.size(); ++i)
    set.shapes[i] = static_cast<int8_t>((b::kShapes[i] - '#') - b::kShapeLimit);
  set.trajectories.resize(count);
  const char* p = b::kTrajectories;
  auto next = [&p]() { return static_cast<uint8_t>(*p++ - '#'); };
  for (Trajectory& t : set.trajectories) {
    t.strokes = next();
    int n = 0;
    for (int s = 0; s < t.strokes; ++s) {
      t.start[static_cast<size_t>(s)] = static_cast<uint8_t>(n);
      n += next();
    }
    t.start[static_cast<size_t>(t.strokes)] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) {
      TrajectoryPoint& q = t.points[static_cast<size_t>(i)];
      q.x = next();
      q.y = next();
    }
    for (int s = 0; s < t.strokes; ++s)
      SetDirections(&t.points[t.start[static_cast<size_t>(s)]],
                    t.start[static_cast<size_t>(s + 1)] - t.start[static_cast<size_t>(s)]);
  }
  if constexpr (b::kHasImageModel) {
    set.image =
        DecodeModel(FeatureParams{b::kImageGrid, b::kImageOrientations, b::kImageStep,
                                  b::kImageRoot, b::kImageBlur},
                    b::kImageHidden, b::kImageMean, b::kImageScale, b::kImageB1, b::kImageB2,
                    b::kImageW1, b::kImageW1Step, b::kImageW2, b::kImageW2Step);
    set.image_vote = b::kImageVote;
    set.image_weight = b::kImageWeight;
    set.image_cap = b::kImageCap;
    set.image_vote_small = b::kImageVoteSmall;
    set.smooth_image = b::kSmoothImage;
    set.split_factor = b::kSplitFactor;
  }
  if constexpr (b::kHasImage2Model) {
    set.image2 =
        DecodeModel(FeatureParams{b::kImage2Grid, b::kImage2Orientations, b::kImage2Step,
                                  b::kImage2Root, b::kImage2Blur},
                    b::kImage2Hidden, b::kImage2Mean, b::kImage2Scale, b::kImage2B1, b::kImage2B2,
                    b::kImage2W1, b::kImage2W1Step, b::kImage2W2, b::kImage2W2Step);
    set.image2_share = b::kImage2Share;
  }
  return set;
}

const TemplateSet& Builtin() {
  static const TemplateSet set = DecodeBuiltin();
  return set;
}

// Share of the narrower of two x-extents that the other covers; extents narrower than
// `min_width` count as that wide around their centre, so that thin vertical strokes still
// overlap what they cross.
double Overlap(const Box& a, const Box& b, double min_width) {
  auto widen = [min_width](const Box& x, double& l, double& r) {
    l = x.left;
    r = x.right;
    if (r - l < min_width) {
      const double c = 0.5 * (l + r);
      l = c - 0.5 * min_width;
      r = c + 0.5 * min_width;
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
    return static_cast<int64_t>(p.x - o.x) * (q.y - o.y) -
           static_cast<int64_t>(p.y - o.y) * (q.x - o.x);
  };
  auto within = [](const InkPoint& o, const InkPoint& p, const InkPoint& q) {
    return std::min(o.x, p.x) <= q.x && q.x <= std::max(o.x, p.x) && std::min(o.y, p.y) <= q.y &&
           q.y <= std::max(o.y, p.y);
  };
  const int64_t d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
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
      lo = hi = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    }
    if (hi >= left - margin && lo <= right + margin) return true;
  }
  return false;
}

}  // namespace

CharMatch RecognizeCharacter(std::span<const InkStroke> strokes) {
  return MatchCharacter(Builtin(), strokes);
}

std::vector<EntryChar> SplitEntry(std::span<const InkStroke> strokes, const EntryOptions& options) {
  std::vector<Box> boxes(strokes.size());
  double height = 0.0;
  for (size_t i = 0; i < strokes.size(); ++i) {
    boxes[i] = BoxOf(strokes[i]);
    if (!boxes[i].empty()) height = std::max<double>(height, boxes[i].height());
  }
  if (options.field_height > 0) height = std::max(height, 0.6 * options.field_height);
  // A small stroke is at most this big in either direction.
  const double small = std::max(1.0, 0.3 * height);
  Box band;
  for (size_t i = 0; i < strokes.size(); ++i)
    if (!boxes[i].empty() && std::max(boxes[i].width(), boxes[i].height()) > small)
      band.Add(boxes[i]);

  std::vector<EntryChar> chars;
  std::vector<int> order;
  for (size_t i = 0; i < strokes.size(); ++i)
    if (!boxes[i].empty()) order.push_back(static_cast<int>(i));
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return boxes[static_cast<size_t>(a)].left < boxes[static_cast<size_t>(b)].left;
  });
  std::vector<Box> char_boxes;
  std::vector<bool> is_dot;
  for (int i : order) {
    const Box& b = boxes[static_cast<size_t>(i)];
    const bool tiny = std::max(b.width(), b.height()) <= small;
    // A decimal point: a small dot or dash in the lower part of the digits' band (or, without
    // digits, of the field).
    const double band_top = band.empty() ? 0.0 : band.top;
    const double band_height = band.empty() ? height : band.height();
    const double centre = 0.5 * (b.top + b.bottom);
    // It sits on the baseline: its centre low in the band and its bottom near the band's
    // bottom (a 7's crossbar at mid-height may reach below the middle, but not down there).
    // And no other stroke crosses it or runs through its span at its height, as a digit's stem
    // runs through a crossbar, nor holds it within its width clearly above its own bottom.
    bool dot = tiny && (band.empty() || (centre >= band_top + 0.55 * band_height &&
                                         b.bottom >= band_top + 0.8 * band_height));
    for (size_t j = 0; dot && j < strokes.size(); ++j)
      if (static_cast<int>(j) != i && !boxes[j].empty() &&
          std::max(boxes[j].width(), boxes[j].height()) > small &&
          (StrokesMeet(strokes[static_cast<size_t>(i)], strokes[j]) ||
           PassesThrough(strokes[j], centre, b.left, b.right, 0.5) ||
           (0.5 * (b.left + b.right) > boxes[j].left && 0.5 * (b.left + b.right) < boxes[j].right &&
            b.bottom <= boxes[j].bottom - 0.1 * height)))
        dot = false;
    if (dot) {
      chars.push_back(EntryChar{{i}, '.', b.left, b.right, b.top, b.bottom});
      char_boxes.push_back(b);
      is_dot.push_back(true);
      continue;
    }
    // Join the character whose strokes overlap this one's extent most, if they overlap enough.
    int join = -1;
    double best = 0.3;
    for (size_t c = 0; c < chars.size(); ++c) {
      if (is_dot[c]) continue;
      const double o = Overlap(char_boxes[c], b, 0.1 * height);
      if (o >= best) {
        best = o;
        join = static_cast<int>(c);
      }
    }
    if (join < 0) {
      chars.push_back(EntryChar{{i}, 0, b.left, b.right, b.top, b.bottom});
      char_boxes.push_back(b);
      is_dot.push_back(false);
    } else {
      EntryChar& c = chars[static_cast<size_t>(join)];
      c.strokes.push_back(i);
      char_boxes[static_cast<size_t>(join)].Add(b);
      const Box& u = char_boxes[static_cast<size_t>(join)];
      c.left = u.left;
      c.right = u.right;
      c.top = u.top;
      c.bottom = u.bottom;
    }
  }
  // A small stroke that is no decimal point and overlaps no character (a 5's bar written just
  // right of its body) is no character by itself: it joins the nearest character beside it.
  for (size_t c = 0; c < chars.size(); ++c) {
    if (is_dot[c] || chars[c].strokes.size() != 1) continue;
    const Box& b = char_boxes[c];
    if (std::max(b.width(), b.height()) > small) continue;
    int join = -1;
    double best = 0.3 * height;
    for (size_t d = 0; d < chars.size(); ++d) {
      if (d == c || is_dot[d] || chars[d].strokes.empty()) continue;
      const Box& o = char_boxes[d];
      if (std::max(o.width(), o.height()) <= small) continue;
      const double gap = std::max({0, o.left - b.right, b.left - o.right});
      if (gap <= best) {
        best = gap;
        join = static_cast<int>(d);
      }
    }
    if (join < 0) continue;
    EntryChar& target = chars[static_cast<size_t>(join)];
    target.strokes.push_back(chars[c].strokes.front());
    chars[c].strokes.clear();
    char_boxes[static_cast<size_t>(join)].Add(b);
    const Box& u = char_boxes[static_cast<size_t>(join)];
    target.left = u.left;
    target.right = u.right;
    target.top = u.top;
    target.bottom = u.bottom;
  }
  for (size_t c = chars.size(); c-- > 0;)
    if (chars[c].strokes.empty()) {
      chars.erase(chars.begin() + static_cast<std::ptrdiff_t>(c));
      char_boxes.erase(char_boxes.begin() + static_cast<std::ptrdiff_t>(c));
      is_dot.erase(is_dot.begin() + static_cast<std::ptrdiff_t>(c));
    }
  // Recognise the digits, then put everything in reading order.
  std::vector<InkStroke> group;
  for (size_t c = 0; c < chars.size(); ++c) {
    if (is_dot[c]) continue;
    std::sort(chars[c].strokes.begin(), chars[c].strokes.end());
    group.clear();
    for (int s : chars[c].strokes) group.push_back(strokes[static_cast<size_t>(s)]);
    chars[c].ch = RecognizeCharacter(group).ch;
  }
  std::stable_sort(chars.begin(), chars.end(), [](const EntryChar& a, const EntryChar& b) {
    return a.left + a.right < b.left + b.right;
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
  Box area;
  for (const InkStroke& s : entry) area.Add(BoxOf(s));
  if (area.empty()) return false;
  const Box b = BoxOf(stroke);
  const double dx = stroke.back().x - stroke.front().x;
  const double dy = stroke.back().y - stroke.front().y;
  const double chord = std::hypot(dx, dy);
  if (chord <= 0.0) return false;
  double length = 0.0, deviation = 0.0;
  for (size_t i = 0; i < stroke.size(); ++i) {
    if (i > 0) length += std::hypot(stroke[i].x - stroke[i - 1].x, stroke[i].y - stroke[i - 1].y);
    const double off =
        std::fabs((stroke[i].x - stroke.front().x) * dy - (stroke[i].y - stroke.front().y) * dx) /
        chord;
    deviation = std::max(deviation, off);
  }
  // Near-straight and near-horizontal.
  if (chord < 0.9 * length || deviation > 0.15 * chord + 1.0) return false;
  if (std::fabs(dy) > 0.3 * std::fabs(dx)) return false;
  // Across most of the entry, and long compared with its height.
  const double covered = std::min(b.right, area.right) - std::max(b.left, area.left);
  if (covered < 0.75 * area.width() || chord < 0.8 * area.height()) return false;
  // Through the middle of the entry, not along its top or its bottom.
  const double middle = 0.5 * (stroke.front().y + stroke.back().y);
  return middle >= area.top + 0.2 * area.height() && middle <= area.bottom - 0.2 * area.height();
}

}  // namespace penlib::ink
