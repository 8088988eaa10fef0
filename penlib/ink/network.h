// The recogniser's classifier: small fully connected networks (rectified hidden layers, a
// softmax over the ten digits and one class for everything that is no digit) whose probabilities
// are averaged.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "penlib/ink/features.h"

namespace penlib::ink {

// The digits 0-9, then "not a digit" (letters, scribbles, stray marks).
inline constexpr int kClasses = 11;
inline constexpr int kNotDigit = 10;

struct Layer {
  int inputs = 0, outputs = 0;
  std::vector<float> weights;  // outputs rows of inputs
  std::vector<float> bias;     // outputs
};

struct Network {
  std::vector<Layer> layers;  // rectified between layers, softmax after the last
};

struct Model {
  std::array<float, kFeatureCount> mean{};   // subtracted from each feature
  std::array<float, kFeatureCount> scale{};  // then multiplied by this
  std::vector<Network> networks;
  // The least margin (the most probable digit's probability less the next digit's) at which
  // the digit is taken, for small ink (a field's writing, rounded to whole pixels) and for ink
  // at a fine resolution; the trainer chooses both by leave-one-source-out cross-validation
  // (docs/ink.md).
  float acceptSmall = 0.5f;
  float acceptFine = 0.5f;
  // "No digit" declines the ink when it is more than this many times as probable as the most
  // probable digit (chosen with the thresholds; docs/ink.md).
  float notDigitRatio = 1.0f;
};

using Probabilities = std::array<float, kClasses>;

// The dot product of two rows of `n`, summed in eight lanes so that the compiler may keep them
// in vector registers (a single running sum must be added in order, one product at a time).
inline float Dot(const float* a, const float* b, int n) {
  float lane[8] = {};
  int i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) lane[k] += a[i + k] * b[i + k];
  float sum = 0.0f;
  for (; i < n; ++i) sum += a[i] * b[i];
  return sum + ((lane[0] + lane[4]) + (lane[1] + lane[5])) +
         ((lane[2] + lane[6]) + (lane[3] + lane[7]));
}

// One network's class probabilities for standardised inputs (`input` has the first layer's
// width); `work` is scratch space.
Probabilities Evaluate(const Network& network, std::span<const float> input,
                       std::vector<float>& work);

// The average of the model's networks for the features.
Probabilities Classify(const Model& model, const Features& features);

// The compiled-in model, decoded on first use.
const Model& BuiltinModel();

}  // namespace penlib::ink
