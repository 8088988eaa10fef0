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
  // The least probability of a digit that is taken as that digit, for small ink (a field's
  // writing, rounded to whole pixels) and for ink at a fine resolution; the trainer chooses both
  // by leave-one-source-out cross-validation (docs/ink.md).
  float acceptSmall = 0.5f;
  float acceptFine = 0.5f;
};

using Probabilities = std::array<float, kClasses>;

// One network's class probabilities for standardised inputs (`input` has the first layer's
// width); `work` is scratch space.
Probabilities Evaluate(const Network& network, std::span<const float> input,
                       std::vector<float>& work);

// The average of the model's networks for the features.
Probabilities Classify(const Model& model, const Features& features);

// The compiled-in model, decoded on first use.
const Model& BuiltinModel();

}  // namespace penlib::ink
