// The recogniser's classifier: a few small networks whose probabilities over the ten digits and
// one class for everything that is no digit are averaged as their geometric mean. A network is
// either fully connected over the features (features.h), or convolutional over the maps, its fully
// connected layers reading the pooled maps, the global measures and, when it says so, the features
// too, or convolutional along the ink's path, its fully connected layers reading the pooled path
// and the global measures.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "penlib/ink/features.h"
#include "penlib/ink/ink_box.h"

namespace penlib::ink {

// The digits 0-9, then "not a digit" (letters, scribbles, stray marks).
inline constexpr int kClasses = 11;
inline constexpr int kNotDigit = 10;

// A fully connected layer.
struct Layer {
  int inputs = 0, outputs = 0;
  std::vector<float> weights;  // outputs rows of inputs
  std::vector<float> bias;     // outputs
};

// A convolution with 3 x 3 kernels over square maps (zero beyond their edges), rectified, then
// the largest of every 2 x 2 block: maps of `size` become maps of size / 2.
struct ConvLayer {
  int inputs = 0, outputs = 0, size = 0;
  std::vector<float> weights;  // outputs rows of inputs x 3 x 3 (row by row)
  std::vector<float> bias;     // outputs
};

// A convolution with kernels of kPathKernel points along the path (zero beyond its ends),
// rectified, then the larger of every two neighbours: a path of `length` points becomes one of
// length / 2.
inline constexpr int kPathKernel = 5;
struct PathConvLayer {
  int inputs = 0, outputs = 0, length = 0;
  std::vector<float> weights;  // outputs rows of inputs x kPathKernel
  std::vector<float> bias;     // outputs
};

struct Network {
  // Without convolutions, the layers read the features; with them, the pooled maps (channel by
  // channel, rows top to bottom), then the global measures, then the features if readsFeatures.
  // With convolutions along the path, the pooled path (channel by channel), then the global
  // measures.
  std::vector<ConvLayer> convs;
  std::vector<PathConvLayer> pathConvs;
  bool readsFeatures = true;
  std::vector<Layer> layers;  // rectified between layers, softmax after the last
};

struct Model {
  std::array<float, kFeatureCount> mean{};   // subtracted from each feature
  std::array<float, kFeatureCount> scale{};  // then multiplied by this
  std::array<float, kMapInputs> mapMean{};   // the same for the maps and global measures
  std::array<float, kMapInputs> mapScale{};
  std::array<float, kTrajectoryInputs> pathMean{};  // and for the path
  std::array<float, kTrajectoryInputs> pathScale{};
  std::vector<Network> networks;
  // The least margin (the natural logarithm of how many times the most probable digit is as
  // probable as the next) at which the digit is taken, for tiny ink (a 12-pixel field's writing),
  // small ink (a field's writing, rounded to whole pixels, or a coarse tablet's) and for ink at a
  // fine resolution; the trainer chooses the three by leave-one-source-out cross-validation
  // (docs/ink.md).
  float acceptTiny = 1.0f;
  float acceptSmall = 1.0f;
  float acceptFine = 1.0f;
  // "No digit" declines the ink when it is more than this many times as probable as the most
  // probable digit (chosen with the thresholds; docs/ink.md).
  float notDigitRatio = 1.0f;
};

// The natural logarithms of the probabilities of the classes.
using LogProbabilities = std::array<float, kClasses>;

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

// The model's log-probabilities for the ink (of box `box`), described as its networks read it:
// the networks' log-probabilities averaged (their probabilities' geometric mean, which one network
// that finds a class unlikely pulls down more than their plain mean would), less the logarithm of
// their sum over the classes, so that the probabilities they stand for sum to 1.
LogProbabilities Classify(const Model& model, std::span<const InkStroke> strokes, const Box& box);

// The compiled-in model, decoded on first use.
const Model& BuiltinModel();
// The bytes of the compiled-in model's weights, asked for once, when it is decoded: the table of
// ink_model.inc, unless the program defines this itself (the web page fetches them after its
// first page and gives them from there).
const int8_t* ModelWeights();

}  // namespace penlib::ink
