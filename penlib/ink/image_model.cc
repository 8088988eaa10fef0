/*
 * Runs the model's network forward, with one hidden layer or none, and turns its ten scores into
 * log-probabilities.
 */
#include "penlib/ink/image_model.h"

#include <algorithm>
#include <cmath>

namespace penlib::ink {

// The model must be filled, with dim and hidden within kMaxFeatureDim and kMaxHidden, the sizes of
// the stack buffers.
void ImageLogProbabilities(const ImageModel& model, const FeatureVector& features,
                           std::array<float, 10>& out) {
  const int dim = model.dim;
  std::array<float, kMaxFeatureDim> x{};
  for (int i = 0; i < dim; ++i) {
    const size_t k = static_cast<size_t>(i);
    x[k] = (features[k] - model.mean[k]) * model.scale[k];
  }
  std::array<float, kMaxHidden> h{};
  const float* in = x.data();
  int width = dim;
  // Without hidden units the standardised features feed the output layer directly, so each row of
  // w2 is then dim wide.
  if (model.hidden > 0) {
    for (int j = 0; j < model.hidden; ++j) {
      const float* w = &model.w1[static_cast<size_t>(j * dim)];
      float sum = model.b1[static_cast<size_t>(j)];
      for (int i = 0; i < dim; ++i) sum += w[i] * x[static_cast<size_t>(i)];
      h[static_cast<size_t>(j)] = std::max(sum, 0.0f);
    }
    in = h.data();
    width = model.hidden;
  }
  float top = -1e30f;
  for (int c = 0; c < 10; ++c) {
    const float* w = &model.w2[static_cast<size_t>(c * width)];
    float sum = model.b2[static_cast<size_t>(c)];
    for (int i = 0; i < width; ++i) sum += w[i] * in[i];
    out[static_cast<size_t>(c)] = sum;
    top = std::max(top, sum);
  }
  float total = 0.0f;
  // Subtracting the top score keeps every exponent at or below 0, so exp cannot overflow; adding
  // it back in `norm` leaves the result unchanged.
  for (float v : out) total += std::exp(v - top);
  const float norm = top + std::log(total);
  for (float& v : out) v -= norm;
}

}  // namespace penlib::ink
