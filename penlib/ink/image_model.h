// A second opinion on a character that looks only at the picture of its ink: direction features
// on a grid (independent of stroke count, order and direction) fed to a small neural network
// that gives the log-probability of each digit.
#pragma once

#include <array>
#include <vector>

#include "penlib/ink/features.h"

namespace penlib::ink {

struct ImageModel {
  FeatureParams features;
  int dim = 0;                // FeatureDim(features)
  int hidden = 0;             // hidden units; 0 = a linear model
  std::vector<float> mean;    // dim: feature standardisation
  std::vector<float> scale;   // dim
  std::vector<float> w1, b1;  // hidden x dim, hidden
  std::vector<float> w2, b2;  // 10 x (hidden or dim), 10
  bool empty() const { return b2.empty(); }
};

inline constexpr int kMaxHidden = 256;

// Log-probabilities of the digits 0-9 for standardised-by-the-model features.
void ImageLogProbabilities(const ImageModel& model, const FeatureVector& features,
                           std::array<float, 10>& out);

}  // namespace penlib::ink
