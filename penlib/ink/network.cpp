// Forward evaluation of the classifier: each network's layers in turn with a shared work buffer,
// the softmax at the end, and Classify() averaging the networks over standardised features.
// Called when a character is read, by the trainer while it fits models, and by the tests.
#include "penlib/ink/network.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace penlib::ink {

Probabilities Evaluate(const Network& network, std::span<const float> input,
                       std::vector<float>& work) {
  // work holds the current layer's input, then its output, side by side.
  size_t widest = input.size();
  for (const Layer& l : network.layers) widest = std::max(widest, static_cast<size_t>(l.outputs));
  work.assign(2 * widest, 0.0f);
  float* in = work.data();
  float* out = work.data() + widest;
  std::copy(input.begin(), input.end(), in);
  for (size_t k = 0; k < network.layers.size(); ++k) {
    const Layer& l = network.layers[k];
    const bool last = k + 1 == network.layers.size();
    for (int o = 0; o < l.outputs; ++o) {
      const float* w = l.weights.data() + static_cast<size_t>(o) * static_cast<size_t>(l.inputs);
      const float sum = l.bias[static_cast<size_t>(o)] + Dot(w, in, l.inputs);
      out[o] = last ? sum : std::max(0.0f, sum);
    }
    std::swap(in, out);
  }
  Probabilities p{};
  float top = in[0];
  for (int c = 1; c < kClasses; ++c) top = std::max(top, in[c]);
  float total = 0.0f;
  for (int c = 0; c < kClasses; ++c) total += p[static_cast<size_t>(c)] = std::exp(in[c] - top);
  for (float& v : p) v /= total;
  return p;
}

Probabilities Classify(const Model& model, const Features& features) {
  std::array<float, kFeatureCount> input;
  for (int i = 0; i < kFeatureCount; ++i)
    input[static_cast<size_t>(i)] =
        (features[static_cast<size_t>(i)] - model.mean[static_cast<size_t>(i)]) *
        model.scale[static_cast<size_t>(i)];
  Probabilities sum{};
  std::vector<float> work;
  for (const Network& n : model.networks) {
    const Probabilities p = Evaluate(n, input, work);
    for (int c = 0; c < kClasses; ++c) sum[static_cast<size_t>(c)] += p[static_cast<size_t>(c)];
  }
  if (!model.networks.empty())
    for (float& v : sum) v /= static_cast<float>(model.networks.size());
  return sum;
}

}  // namespace penlib::ink
