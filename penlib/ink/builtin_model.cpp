// The compiled-in model: decodes the trainer's tables (ink_model.inc) once into networks of
// floats, weights scaled back from signed bytes a row at a time. BuiltinModel() is what the
// recogniser reads characters with; ModelBytes() gives the tables' size and ModelFingerprint() what
// made them to the ink tool and bench.
#include <algorithm>
#include <cstdint>

#include "penlib/ink/network.h"
#include "penlib/ink/recognizer.h"

// The trained model, written by the trainer (tools/train-ink).
#include "penlib/ink/ink_model.inc"

namespace penlib::ink {

namespace {

namespace m = ink_model;

// The number of weights, rows and biases the shapes call for, to check the tables against.
struct Counts {
  size_t weights = 0, rows = 0;
};
constexpr Counts CountOf() {
  Counts c;
  for (const m::Shape& s : m::kShapes) {
    int channels = s.path ? kTrajectoryChannels : kMapChannels;
    const size_t kernel = s.path ? kPathKernel : 9;
    for (int k = 0; k < s.convs; ++k) {
      c.weights += static_cast<size_t>(s.channels[k]) * static_cast<size_t>(channels) * kernel;
      c.rows += static_cast<size_t>(s.channels[k]);
      channels = s.channels[k];
    }
    for (int k = 0; k < s.layers; ++k) {
      c.weights += static_cast<size_t>(s.widths[k]) * static_cast<size_t>(s.widths[k + 1]);
      c.rows += static_cast<size_t>(s.widths[k + 1]);
    }
  }
  return c;
}
static_assert(m::kFeatures == kFeatureCount, "the model was trained on other features");
static_assert(m::kMapInputs == kMapInputs, "the model was trained on other maps");
static_assert(m::kPathInputs == kTrajectoryInputs, "the model was trained on another path");
static_assert(m::kClassCount == kClasses, "the model was trained on other classes");
static_assert(CountOf().weights == std::size(m::kWeights), "the model's weights do not fit");
static_assert(CountOf().rows == std::size(m::kRowStep), "the model's rows do not fit");
static_assert(CountOf().rows == std::size(m::kBias), "the model's biases do not fit");

// The weights' bytes while the model is decoded (ModelWeights()).
const int8_t* weightBytes = nullptr;

// Reads `rows` rows of `width` weights (signed bytes with one step a row) and their biases.
void Take(size_t rows, size_t width, std::vector<float>& weights, std::vector<float>& bias,
          size_t& weight, size_t& row) {
  weights.resize(rows * width);
  bias.assign(m::kBias + row, m::kBias + row + rows);
  for (size_t o = 0; o < rows; ++o, ++row)
    for (size_t i = 0; i < width; ++i, ++weight)
      weights[o * width + i] = static_cast<float>(weightBytes[weight]) * m::kRowStep[row];
}

// A network's convolutions, each reading `extent` (a map's side, the path's length) and
// halving it for the next.
template <typename Conv>
void TakeConvs(const m::Shape& s, int channels, int extent, int Conv::*extentOf, size_t kernel,
               std::vector<Conv>& convs, size_t& weight, size_t& row) {
  for (int k = 0; k < s.convs; ++k) {
    Conv& l = convs.emplace_back();
    l.inputs = channels;
    l.outputs = s.channels[k];
    l.*extentOf = extent;
    Take(static_cast<size_t>(l.outputs), static_cast<size_t>(l.inputs) * kernel, l.weights, l.bias,
         weight, row);
    channels = l.outputs;
    extent /= 2;
  }
}

Model DecodeBuiltin() {
  weightBytes = ModelWeights();
  Model model;
  std::copy(std::begin(m::kMean), std::end(m::kMean), model.mean.begin());
  std::copy(std::begin(m::kScale), std::end(m::kScale), model.scale.begin());
  // The maps are standardised a channel at a time, the global measures each on its own.
  constexpr int kCells = kMapGrid * kMapGrid;
  for (int i = 0; i < kMapInputs; ++i) {
    const int at = i < kMapCount ? i / kCells : kMapChannels + (i - kMapCount);
    model.mapMean[static_cast<size_t>(i)] = m::kMapMean[at];
    model.mapScale[static_cast<size_t>(i)] = m::kMapScale[at];
  }
  // The path a channel at a time.
  for (int i = 0; i < kTrajectoryInputs; ++i) {
    model.pathMean[static_cast<size_t>(i)] = m::kPathMean[i / kTrajectoryPoints];
    model.pathScale[static_cast<size_t>(i)] = m::kPathScale[i / kTrajectoryPoints];
  }
  model.acceptTiny = m::kAcceptTiny;
  model.acceptSmall = m::kAcceptSmall;
  model.acceptFine = m::kAcceptFine;
  model.notDigitRatio = m::kNotDigitRatio;
  size_t weight = 0, row = 0;
  for (const m::Shape& s : m::kShapes) {
    Network& net = model.networks.emplace_back();
    net.readsFeatures = s.features;
    if (s.path)
      TakeConvs(s, kTrajectoryChannels, kTrajectoryPoints, &PathConvLayer::length, kPathKernel,
                net.pathConvs, weight, row);
    else
      TakeConvs(s, kMapChannels, kMapGrid, &ConvLayer::size, 9, net.convs, weight, row);
    for (int k = 0; k < s.layers; ++k) {
      Layer& l = net.layers.emplace_back();
      l.inputs = s.widths[k];
      l.outputs = s.widths[k + 1];
      Take(static_cast<size_t>(l.outputs), static_cast<size_t>(l.inputs), l.weights, l.bias, weight,
           row);
    }
  }
  return model;
}

}  // namespace

size_t ModelBytes() {
  return sizeof m::kShapes + sizeof m::kMean + sizeof m::kScale + sizeof m::kMapMean +
         sizeof m::kMapScale + sizeof m::kPathMean + sizeof m::kPathScale + sizeof m::kBias +
         sizeof m::kRowStep + sizeof m::kWeights + sizeof m::kAcceptTiny + sizeof m::kAcceptSmall +
         sizeof m::kAcceptFine + sizeof m::kNotDigitRatio;
}

// Weak: a program that gives the weights from elsewhere defines its own.
[[gnu::weak]] const int8_t* ModelWeights() {
  return m::kWeights;
}

const char* ModelFingerprint() {
  return m::kFingerprint;
}

const Model& BuiltinModel() {
  static const Model model = DecodeBuiltin();
  return model;
}

}  // namespace penlib::ink
