/*
 * Ranks stored digit templates against a character's ink and turns the ranking into votes and a
 * decision. Rank describes the ink once, keeps the templates of closest shape and orders them by a
 * distance that adds trajectory matching and a penalty from the image model. GatherEvidence
 * condenses that ranking into votes and per-digit distances, CombinedVotes mixes in the image
 * models' probabilities, and Decide picks the digit or leaves it unrecognised. MatchCharacter runs
 * these in order and repeats the gathering on turned ink when the vote is close. The template set
 * is only read, apart from its cache of templates redrawn per ink size, which a mutex guards.
 */
#include "penlib/ink/matcher.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "penlib/ink/ink_box.h"

namespace penlib::ink {
namespace {

inline constexpr int kMaxComponents = 128;
inline constexpr int kMaxCandidates = 256;
inline constexpr int kMaxNeighbours = 32;

struct Scored {
  int distance;  // with the image model's penalty: what ranks the templates
  int index;
  int raw = 0;  // without it: what rejection looks at
};

// The candidates of the prefilter, nearest first, then their combined distances, nearest first.
struct Ranking {
  std::array<Scored, kMaxCandidates> items;
  int count = 0;
  std::array<float, 10> image{};   // the image model's probabilities, all 0 without one
  std::array<float, 10> image2{};  // the second image model's, all 0 without one
  bool small = false;              // the ink was small and has been smoothed
};

// Larger side of the ink's bounding box in pixels, 0 for no ink.
int InkSize(std::span<const InkStroke> strokes) {
  const Box box = BoxOf(strokes);
  return box.empty() ? 0 : box.size();
}

std::unique_ptr<const FieldTemplates> BuildFieldTemplates(const TemplateSet& set, int size) {
  auto out = std::make_unique<FieldTemplates>();
  const size_t count = static_cast<size_t>(set.size());
  const size_t comps = static_cast<size_t>(set.components);
  out->shapes.resize(count * comps);
  out->trajectories.resize(count);
  std::vector<InkStroke> ink, smoothed;
  FeatureVector features;
  // Maps the top template coordinate, kPositionLevels - 1, to `size`: with size 20 it lands on
  // pixel 20, and half of it on pixel 10. The rounding below then gives the template the same
  // coarse steps as ink of that size.
  const double scale = static_cast<double>(size) / (kPositionLevels - 1);
  for (size_t t = 0; t < count; ++t) {
    const Trajectory& tr = set.trajectories[t];
    ink.assign(static_cast<size_t>(tr.strokes), InkStroke{});
    for (int s = 0; s < tr.strokes; ++s)
      for (int i = tr.start[static_cast<size_t>(s)]; i < tr.start[static_cast<size_t>(s + 1)];
           ++i) {
        const TrajectoryPoint& p = tr.points[static_cast<size_t>(i)];
        ink[static_cast<size_t>(s)].push_back(InkPoint{static_cast<int>(std::lround(p.x * scale)),
                                                       static_cast<int>(std::lround(p.y * scale))});
      }
    const std::span<const InkStroke> use =
        SmoothSmallInk(ink, set.smooth, smoothed) ? std::span<const InkStroke>(smoothed) : ink;
    if (!ComputeFeatures(use, set.features, features) ||
        !ComputeTrajectory(use, out->trajectories[t])) {
      // Cannot happen for a template with ink; keep the full-resolution description.
      out->trajectories[t] = tr;
      // The shape is copied along with the trajectory so that both arrays stay aligned with the
      // template index and describe the same drawing.
      std::copy_n(&set.shapes[t * comps], comps, &out->shapes[t * comps]);
      continue;
    }
    ProjectShape(set, features, &out->shapes[t * comps]);
  }
  return out;
}

// The lock is held while a missing size is built, so threads asking at the same time wait and
// share one result. The returned reference is used after the lock is released; that works because
// the entry is const, sits behind a unique_ptr and is not erased here. Entries are keyed by size
// alone, so the templates and smoothing parameters must not change once a size has been built.
const FieldTemplates& FieldTemplatesOf(const TemplateSet& set, int size) {
  std::lock_guard<std::mutex> lock(set.field_cache->mutex);
  auto& entry = set.field_cache->by_size[size];
  if (!entry) entry = BuildFieldTemplates(set, size);
  return *entry;
}

// The ink turned by `rotate` radians and slanted by `slant` about the middle of its box.
std::vector<InkStroke> Jittered(std::span<const InkStroke> strokes, const Jitter& jitter) {
  const Box box = BoxOf(strokes);
  const double cx = 0.5 * (box.left + box.right), cy = 0.5 * (box.top + box.bottom);
  const double c = std::cos(jitter.rotate), sn = std::sin(jitter.rotate);
  std::vector<InkStroke> out(strokes.begin(), strokes.end());
  for (InkStroke& s : out)
    for (InkPoint& p : s) {
      const double x = p.x - cx, y = p.y - cy;
      // Slant shifts x in proportion to the height before turning: with slant 0.1, a point 50
      // below the middle moves 5 to the right and one 50 above moves 5 to the left.
      const double x1 = c * x - sn * y + jitter.slant * y, y1 = sn * x + c * y;
      p.x = static_cast<int>(std::lround(x1 + cx));
      p.y = static_cast<int>(std::lround(y1 + cy));
    }
  return out;
}

// With `jitter`, the templates are matched against the ink so turned and slanted (after the
// smoothing of small ink, at its finer scale) and the image model is not asked.
bool Rank(const TemplateSet& set, std::span<const InkStroke> strokes, Ranking& ranking,
          int exclude_writer = -1, const Jitter* jitter = nullptr) {
  ranking.count = 0;
  std::vector<InkStroke> smoothed;
  ranking.small = SmoothSmallInk(strokes, set.smooth, smoothed);
  std::span<const InkStroke> ink = ranking.small ? std::span<const InkStroke>(smoothed) : strokes;
  std::vector<InkStroke> moved;
  if (jitter) {
    moved = Jittered(ink, *jitter);
    ink = moved;
  }
  FeatureVector features;
  Trajectory trajectory;
  if (!ComputeFeatures(ink, set.features, features)) return false;
  if (!ComputeTrajectory(ink, trajectory)) return false;
  std::array<int8_t, kMaxComponents> shape{};
  ProjectShape(set, features, shape.data());
  // Penalty of each digit from the picture of the ink.
  std::array<int, 10> penalty{};
  int least_penalty = 0;
  ranking.image.fill(0.0f);
  if (!jitter && (set.image_weight > 0 || set.image_vote > 0 || set.image_vote_small > 0) &&
      !set.image.empty()) {
    FeatureVector image_features;
    if (ComputeFeatures(set.smooth_image ? ink : strokes, set.image.features, image_features)) {
      std::array<float, 10> logp{};
      ImageLogProbabilities(set.image, image_features, logp);
      for (size_t c = 0; c < 10; ++c) ranking.image[c] = std::exp(logp[c]);
      // Penalty is weight times -ln p, capped. With weight 200 and cap 1000, p = 0.5 costs 139,
      // while p = 0.001 would cost 1382 and is held at 1000, so a very sure picture cannot rule a
      // digit out entirely.
      for (size_t c = 0; c < 10; ++c)
        penalty[c] = std::min(
            set.image_cap,
            static_cast<int>(std::lround(-logp[c] * static_cast<float>(set.image_weight))));
      least_penalty = *std::min_element(penalty.begin(), penalty.end());
    }
  }
  ranking.image2.fill(0.0f);
  if (!jitter && !set.image2.empty()) {
    FeatureVector image_features;
    if (ComputeFeatures(set.smooth_image ? ink : strokes, set.image2.features, image_features)) {
      std::array<float, 10> logp{};
      ImageLogProbabilities(set.image2, image_features, logp);
      for (size_t c = 0; c < 10; ++c) ranking.image2[c] = std::exp(logp[c]);
    }
  }
  const int comps = set.components;
  // The size is measured on the ink as given, before smoothing or turning, because the templates
  // are redrawn in those original pixels. Turned copies therefore use the same cached entry as the
  // ink itself.
  const FieldTemplates* field = ranking.small && set.field_templates
                                    ? &FieldTemplatesOf(set, std::max(1, InkSize(strokes)))
                                    : nullptr;
  const std::vector<int8_t>& shapes = field ? field->shapes : set.shapes;
  const std::vector<Trajectory>& trajectories = field ? field->trajectories : set.trajectories;
  const int wanted = std::clamp(set.candidates, 1, kMaxCandidates);
  Ranking pre;
  const int8_t* row = shapes.data();
  for (int t = 0; t < set.size(); ++t, row += comps) {
    // `writers` is indexed only when a writer is excluded, so it may stay empty for ordinary
    // matching.
    if (exclude_writer >= 0 && set.writers[static_cast<size_t>(t)] == exclude_writer) continue;
    int sum = 0;
    for (int c = 0; c < comps; ++c) {
      const int e = shape[static_cast<size_t>(c)] - row[c];
      sum += e * e;
    }
    // A template that merely equals the worst one kept is dropped, so among equals the lower index
    // stays.
    if (pre.count == wanted && sum >= pre.items[static_cast<size_t>(pre.count - 1)].distance)
      continue;
    // Insertion into a sorted list of at most `wanted`. When it is full, the search starts on the
    // last slot and overwrites the worst: with 4, 9, 16 kept and a sum of 7, the 16 goes, 9 moves
    // up and the list becomes 4, 7, 9.
    int pos = pre.count < wanted ? pre.count++ : pre.count - 1;
    while (pos > 0 && pre.items[static_cast<size_t>(pos - 1)].distance > sum) {
      pre.items[static_cast<size_t>(pos)] = pre.items[static_cast<size_t>(pos - 1)];
      --pos;
    }
    pre.items[static_cast<size_t>(pos)] = Scored{sum, t};
  }
  // Shape distance in thousandths of the unit feature length. The candidates come nearest shape
  // first and the elastic part is never negative, so once the shape part alone reaches the
  // combined distance of the k-th best so far, no later candidate can enter the k best.
  const double unit = 1000.0 * set.shape_step;
  const int k = std::clamp(set.neighbours, 1, kMaxNeighbours);
  ranking.count = 0;
  for (int i = 0; i < pre.count; ++i) {
    const Scored& s = pre.items[static_cast<size_t>(i)];
    // Undoes the squaring and the quantisation: a sum of 2500 with shape_step 0.01 gives 50 * 10 =
    // 500, and a shape_weight of 800 makes that 400.
    const int shape_part =
        static_cast<int>(std::lround(std::sqrt(static_cast<double>(s.distance)) * unit)) *
        set.shape_weight / 1000;
    // Adding the least penalty of any digit keeps this a lower bound for every later candidate,
    // whatever its label, which is what allows stopping altogether.
    if (ranking.count >= k &&
        shape_part + least_penalty >= ranking.items[static_cast<size_t>(k - 1)].distance)
      break;
    const int extra = penalty[static_cast<size_t>(set.labels[static_cast<size_t>(s.index)] - '0')];
    // With this template's own penalty the bound rules out only this one; a later candidate of a
    // digit with a smaller penalty may still enter, so the loop goes on. The test comes before the
    // trajectory matching to save its cost.
    if (ranking.count >= k &&
        shape_part + extra >= ranking.items[static_cast<size_t>(k - 1)].distance)
      continue;
    const int elastic =
        TrajectoryDistance(trajectory, trajectories[static_cast<size_t>(s.index)], set.match);
    const int raw = shape_part + set.beta * elastic;
    const Scored scored{raw + extra, s.index, raw};
    // The list is not cut back to k, so entries pushed out of the k best remain behind them.
    // GatherEvidence uses them to find a distance for digits that won no vote. It cannot overflow,
    // since at most pre.count entries are added.
    int pos = ranking.count++;
    while (pos > 0 && ranking.items[static_cast<size_t>(pos - 1)].distance > scored.distance) {
      ranking.items[static_cast<size_t>(pos)] = ranking.items[static_cast<size_t>(pos - 1)];
      --pos;
    }
    ranking.items[static_cast<size_t>(pos)] = scored;
  }
  return ranking.count > 0;
}

}  // namespace

// Subtracts the mean, takes the dot product with each basis row and rounds to steps of shape_step.
// With a step of 0.01, 0.37 becomes 37 and 1.5 is held at 127. `out` needs room for `components`
// values, and both sides of a comparison must use the same mean, basis and step.
void ProjectShape(const TemplateSet& set, const FeatureVector& features, int8_t* out) {
  const int dim = FeatureDim(set.features);
  std::array<float, kMaxFeatureDim> centred{};
  for (int i = 0; i < dim; ++i)
    centred[static_cast<size_t>(i)] =
        features[static_cast<size_t>(i)] - set.mean[static_cast<size_t>(i)];
  const float inv = 1.0f / set.shape_step;
  for (int c = 0; c < set.components && c < kMaxComponents; ++c) {
    const float* b = &set.basis[static_cast<size_t>(c * dim)];
    float sum = 0.0f;
    for (int i = 0; i < dim; ++i) sum += b[i] * centred[static_cast<size_t>(i)];
    out[c] = static_cast<int8_t>(std::clamp<long>(std::lround(sum * inv), -127, 127));
  }
}

int InkRatio(std::span<const InkStroke> strokes) {
  const Box box = BoxOf(strokes);
  if (box.empty()) return -1;
  double length = 0.0;
  // Sums the distances between successive points within each stroke; the jump from one stroke to
  // the next is not counted. Two crossing strokes of length 20 in a box of size 20 give 2000.
  for (const InkStroke& s : strokes)
    for (size_t i = 1; i < s.size(); ++i)
      length += std::hypot(s[i].x - s[i - 1].x, s[i].y - s[i - 1].y);
  return static_cast<int>(std::lround(1000.0 * length / std::max(box.size(), 1)));
}

bool GatherEvidence(const TemplateSet& set, std::span<const InkStroke> strokes, Evidence& out,
                    const Jitter* jitter) {
  // Cleared first, so that after a failure `total` is 0, the value by which Decide and
  // AddJitteredVotes recognise missing evidence.
  out = Evidence{};
  Ranking ranking;
  if (set.size() == 0 || !Rank(set, strokes, ranking, -1, jitter)) return false;
  // Votes of the nearest templates, weighted by rank.
  const int k = std::clamp(set.neighbours, 1, std::min(kMaxNeighbours, ranking.count));
  // Neighbours labelled 3, 3, 8 give digit 3 a vote of 1 + 1/2 = 1.5, digit 8 a vote of 0.33 and a
  // total of 1.83.
  for (int r = 0; r < k; ++r) {
    const double w = 1.0 / (r + 1);
    out.votes[static_cast<size_t>(
        set.labels[static_cast<size_t>(ranking.items[static_cast<size_t>(r)].index)] - '0')] += w;
    out.total += w;
  }
  out.image = ranking.image;
  out.image2 = ranking.image2;
  out.small = ranking.small;
  out.first = ranking.items[0].raw;
  out.nearest.fill(-1);
  // The first entry met for a digit is also its smallest raw distance, because templates of one
  // digit carry the same penalty. Digits with no ranked template stay at -1.
  for (int r = 0; r < ranking.count; ++r) {
    const Scored& s = ranking.items[static_cast<size_t>(r)];
    int& d = out.nearest[static_cast<size_t>(set.labels[static_cast<size_t>(s.index)] - '0')];
    if (d < 0) d = s.raw;
  }
  out.ink_ratio = InkRatio(strokes);
  return true;
}

void CombinedVotes(const TemplateSet& set, const Evidence& e, std::array<double, 10>& votes,
                   double& total) {
  votes = e.votes;
  total = e.total;
  // The image models' probabilities (they sum to 1 when a model has spoken, else all are 0) join
  // the vote with image_vote per mille of the templates' total weight.
  std::array<double, 10> image{};
  double sum1 = 0.0, sum2 = 0.0;
  for (size_t c = 0; c < 10; ++c) sum1 += e.image[c], sum2 += e.image2[c];
  // When both models have spoken the second gets image2_share per mille; when only one has, it
  // takes the whole share.
  const double share2 = sum2 > 0.0 ? (sum1 > 0.0 ? set.image2_share / 1000.0 : 1.0) : 0.0;
  for (size_t c = 0; c < 10; ++c)
    image[c] = (sum1 > 0.0 ? (1.0 - share2) * e.image[c] / sum1 : 0.0) +
               (sum2 > 0.0 ? share2 * e.image2[c] / sum2 : 0.0);
  if (sum1 > 0.0 || sum2 > 0.0) {
    double vote = (e.small ? set.image_vote_small : set.image_vote) / 1000.0;
    // A split vote of the templates leaves more (or less) to the picture.
    if (*std::max_element(votes.begin(), votes.end()) < total) vote *= set.split_factor / 1000.0;
    // With a template total of 1.5 and a vote of 500 per mille the share is 0.75, so a digit of
    // probability 0.8 gains 0.6 and the total becomes 2.25. Raising the total by the same share
    // keeps votes / total a proper fraction.
    const double share = vote * total;
    for (size_t c = 0; c < 10; ++c) votes[c] += share * image[c];
    total += share;
  }
}

CharMatch Decide(const TemplateSet& set, const Evidence& e) {
  CharMatch result;
  if (e.total <= 0.0) return result;
  std::array<double, 10> votes{};
  double total = 0.0;
  CombinedVotes(set, e, votes, total);
  // On a tie max_element returns the first, so the lower digit wins.
  const int best = static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
  result.nearest = static_cast<char>('0' + best);
  result.confidence = static_cast<float>(votes[static_cast<size_t>(best)] / total);
  // The distance is that of the nearest template of the winning digit.
  const int nearest =
      e.nearest[static_cast<size_t>(best)] >= 0 ? e.nearest[static_cast<size_t>(best)] : e.first;
  result.distance = static_cast<float>(nearest) / 1000.0f;
  // Rejection leaves `ch` at its default but still reports the nearest digit, its confidence and
  // its distance.
  if (nearest <= set.reject_distance && e.ink_ratio <= set.max_ink_ratio)
    result.ch = result.nearest;
  return result;
}

// Image probabilities, `small` and `ink_ratio` stay those of the unturned ink. As `total` grows
// with the added votes, CombinedVotes scales the picture's share up with it. Evidence without
// votes is ignored, which keeps its zero distances out of the minimum.
void AddJitteredVotes(Evidence& into, const Evidence& copy) {
  if (copy.total <= 0.0) return;
  for (size_t c = 0; c < 10; ++c) {
    into.votes[c] += copy.votes[c];
    if (copy.nearest[c] >= 0 && (into.nearest[c] < 0 || copy.nearest[c] < into.nearest[c]))
      into.nearest[c] = copy.nearest[c];
  }
  into.total += copy.total;
  into.first = std::min(into.first, copy.first);
}

double VoteMargin(const TemplateSet& set, const Evidence& evidence) {
  std::array<double, 10> votes{};
  double total = 0.0;
  CombinedVotes(set, evidence, votes, total);
  // Sorting a local copy puts the winner at 9 and the runner-up at 8: shares of 0.6 and 0.25 give
  // a margin of 0.35.
  std::sort(votes.begin(), votes.end());
  return total > 0.0 ? (votes[9] - votes[8]) / total : 0.0;
}

CharMatch MatchCharacter(const TemplateSet& set, std::span<const InkStroke> strokes) {
  Evidence evidence;
  if (!GatherEvidence(set, strokes, evidence)) return CharMatch{};
  // An unsure vote is taken again with slightly turned copies of the ink joining in.
  if (set.jitter_margin > 0 && VoteMargin(set, evidence) * 1000.0 < set.jitter_margin)
    for (int sign : {-1, 1}) {
      const Jitter jitter{sign * set.jitter_rotate / 1000.0, sign * set.jitter_slant / 1000.0};
      Evidence copy;
      if (GatherEvidence(set, strokes, copy, &jitter)) AddJitteredVotes(evidence, copy);
    }
  return Decide(set, evidence);
}

int VotingTemplates(const TemplateSet& set, std::span<const InkStroke> strokes, int exclude_writer,
                    int* out, int max) {
  Ranking ranking;
  if (set.size() == 0 || !Rank(set, strokes, ranking, exclude_writer)) return 0;
  // Limited by `max` as well, so `out` is not written past the caller's room; the values written
  // are template indices into the set.
  const int k = std::min({set.neighbours, ranking.count, max});
  for (int r = 0; r < k; ++r) out[r] = ranking.items[static_cast<size_t>(r)].index;
  return k;
}

int NearestDistance(const TemplateSet& set, std::span<const InkStroke> strokes, char* label) {
  Ranking ranking;
  if (set.size() == 0 || !Rank(set, strokes, ranking)) return -1;
  if (label) *label = set.labels[static_cast<size_t>(ranking.items[0].index)];
  // The template is chosen with the image penalty included, but the distance returned is without
  // it, the same measure that Decide compares with reject_distance. `label` is written only on
  // success.
  return ranking.items[0].raw;
}

}  // namespace penlib::ink
