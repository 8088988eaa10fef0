// The compiled-in model: decodes the trainer's tables (ink_model.inc) once into networks of
// floats, weights scaled back from signed bytes a row at a time. BuiltinModel() is what the
// recogniser reads characters with; ModelBytes() gives the tables' size to the ink tool and bench.
#include <algorithm>
#include <cstdint>

#include "penlib/ink/network.h"
#include "penlib/ink/recognizer.h"

// The trained model, written by the trainer (tools/train-ink).
#include "penlib/ink/ink_model.inc"

namespace penlib::ink {

namespace {

Model DecodeBuiltin() {
  namespace m = ink_model;
  static_assert(m::kFeatures == kFeatureCount, "the model was trained on other features");
  static_assert(m::kClassCount == kClasses, "the model was trained on other classes");
  Model model;
  std::copy(std::begin(m::kMean), std::end(m::kMean), model.mean.begin());
  std::copy(std::begin(m::kScale), std::end(m::kScale), model.scale.begin());
  model.acceptSmall = m::kAcceptSmall;
  model.acceptFine = m::kAcceptFine;
  model.notDigitRatio = m::kNotDigitRatio;
  size_t weight = 0, row = 0, bias = 0;
  for (int n = 0; n < m::kNetworks; ++n) {
    Network& net = model.networks.emplace_back();
    for (int k = 0; k < m::kLayers; ++k) {
      Layer& l = net.layers.emplace_back();
      l.inputs = m::kWidths[k];
      l.outputs = m::kWidths[k + 1];
      l.weights.resize(static_cast<size_t>(l.inputs) * static_cast<size_t>(l.outputs));
      l.bias.assign(m::kBias + bias, m::kBias + bias + l.outputs);
      bias += static_cast<size_t>(l.outputs);
      // Weights are kept as signed bytes, one step a row.
      for (int o = 0; o < l.outputs; ++o, ++row)
        for (int i = 0; i < l.inputs; ++i, ++weight)
          l.weights[static_cast<size_t>(o) * static_cast<size_t>(l.inputs) +
                    static_cast<size_t>(i)] =
              static_cast<float>(m::kWeights[weight]) * m::kRowStep[row];
    }
  }
  return model;
}

}  // namespace

size_t ModelBytes() {
  namespace m = ink_model;
  return sizeof m::kWidths + sizeof m::kMean + sizeof m::kScale + sizeof m::kBias +
         sizeof m::kRowStep + sizeof m::kWeights + sizeof m::kAcceptSmall + sizeof m::kAcceptFine +
         sizeof m::kNotDigitRatio;
}

const Model& BuiltinModel() {
  static const Model model = DecodeBuiltin();
  return model;
}

}  // namespace penlib::ink
