// Nearest-template matching of one character: a fast shape prefilter over all templates, then
// elastic trajectory matching of the closest ones and a vote of the nearest neighbours.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "penlib/ink/features.h"
#include "penlib/ink/image_model.h"
#include "penlib/ink/recognizer.h"
#include "penlib/ink/smoothing.h"
#include "penlib/ink/trajectory.h"

namespace penlib::ink {

// The templates as ink of a small field: each template's path drawn with its larger side
// `size` pixels long, rounded to whole pixels and smoothed like input ink, then its shape and
// trajectory taken again. Built on first use for each size and kept.
struct FieldTemplates {
  std::vector<int8_t> shapes;
  std::vector<Trajectory> trajectories;
};
struct FieldTemplateCache {
  std::mutex mutex;
  std::map<int, std::unique_ptr<const FieldTemplates>> by_size;
};

struct TemplateSet {
  FeatureParams features;
  MatchParams match;
  int components = 0;          // length of the projected shape vector
  std::vector<float> mean;     // FeatureDim(features) values
  std::vector<float> basis;    // components rows of FeatureDim(features) values
  float shape_step = 1.0f;     // quantisation step of the projected shape values
  std::vector<int8_t> shapes;  // components values per template
  std::vector<Trajectory> trajectories;
  std::vector<char> labels;  // '0'..'9'
  int candidates = 50;       // templates passed from the prefilter to elastic matching
  int shape_weight = 1000;   // combined distance = shape * weight / 1000 + beta * elastic
  int beta = 2;
  int neighbours = 7;
  int reject_distance = 1 << 30;  // combined distance above which nothing is recognised
  int max_ink_ratio = 1 << 30;    // ink length per mille of the ink's size above which the
                                  // ink is a scribble, not a digit
  // The picture's second opinion: a template's distance grows by image_weight * -ln p(digit)
  // (capped at image_cap) for the image model's probability p of the template's digit.
  ImageModel image;
  int image_weight = 0;
  int image_cap = 1000;
  int image_vote = 0;  // per mille: the image model's probabilities join the vote with this weight
  // Small ink (field ink rounded to whole pixels) is smoothed before its shape and trajectory
  // are taken; the image model sees it smoothed too when smooth_image is set, and its
  // probabilities then join the vote with image_vote_small per mille.
  SmoothParams smooth;
  bool smooth_image = false;
  int image_vote_small = 0;
  // A second, differently built image model; its probabilities are averaged with the first's,
  // image2_share per mille of the mixture coming from it.
  ImageModel image2;
  int image2_share = 500;
  // When the nearest templates do not all vote for one digit, the image model's vote is
  // multiplied by split_factor per mille (1000 = the same weight whether unanimous or split).
  int split_factor = 1000;
  // When the winning digit leads the runner-up by less than jitter_margin per mille of all votes,
  // the ink is matched again turned by +-jitter_rotate (thousandths of a radian) and slanted by
  // +-jitter_slant (thousandths), and the templates' votes of these copies join in.
  int jitter_margin = 0;
  int jitter_rotate = 0;
  int jitter_slant = 0;
  // Small ink is matched against the templates drawn at its own size (FieldTemplates).
  bool field_templates = false;
  std::shared_ptr<FieldTemplateCache> field_cache = std::make_shared<FieldTemplateCache>();
  std::vector<int> writers;  // trainer only: the writer of each template (empty when shipped)
  int size() const { return static_cast<int>(labels.size()); }
};

// Projects and quantises the shape features of a character as the templates keep them.
void ProjectShape(const TemplateSet& set, const FeatureVector& features, int8_t* out);

// Length of the ink in thousandths of its larger side (a straight stroke gives 1000), or -1 for
// no ink.
int InkRatio(std::span<const InkStroke> strokes);

CharMatch MatchCharacter(const TemplateSet& set, std::span<const InkStroke> strokes);

// What the decision on one character is taken from: the templates' votes, the image models'
// probabilities and the distance of the nearest template of each digit.
struct Evidence {
  std::array<double, 10> votes{};  // template votes, weighted 1/rank
  double total = 0.0;
  std::array<float, 10> image{};   // first image model's probabilities (all 0 without one)
  std::array<float, 10> image2{};  // second image model's probabilities (all 0 without one)
  std::array<int, 10> nearest{};   // combined distance of the nearest template of each digit
  int first = 0;                   // combined distance of the nearest template of all
  bool small = false;
  int ink_ratio = -1;
};
struct Jitter {
  double rotate = 0.0;  // radians
  double slant = 0.0;
};
bool GatherEvidence(const TemplateSet& set, std::span<const InkStroke> strokes, Evidence& out,
                    const Jitter* jitter = nullptr);
void CombinedVotes(const TemplateSet& set, const Evidence& evidence, std::array<double, 10>& votes,
                   double& total);
CharMatch Decide(const TemplateSet& set, const Evidence& evidence);
// The winning digit's lead over the runner-up, as a share of all votes.
double VoteMargin(const TemplateSet& set, const Evidence& evidence);
// Adds the templates' votes on a turned copy of the ink.
void AddJitteredVotes(Evidence& into, const Evidence& copy);

// For the trainer: the templates that take part in the vote on `strokes` (nearest first),
// leaving out those of writer `exclude_writer`. Returns how many were written to `out`.
int VotingTemplates(const TemplateSet& set, std::span<const InkStroke> strokes, int exclude_writer,
                    int* out, int max);

// The combined distance of the nearest template (for choosing the rejection threshold), or a
// negative value when there is no ink.
int NearestDistance(const TemplateSet& set, std::span<const InkStroke> strokes, char* label);

}  // namespace penlib::ink
