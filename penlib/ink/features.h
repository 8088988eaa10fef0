// Stroke-order and stroke-direction independent shape features of one character.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "penlib/ink/recognizer.h"

namespace penlib::ink {

// The ink is normalised into a unit square (its larger side fills it, the other is centred) and
// drawn into a grid of cells; each cell counts ink of each line orientation (orientations are
// taken modulo 180 degrees, so reversing a stroke or reordering strokes changes nothing).
struct FeatureParams {
  int grid = 8;
  int orientations = 4;
  float step = 0.02f;  // sampling step along the ink, in units of the normalised size
  bool root = true;    // take square roots of the cell sums (evens out heavy and light cells)
  float blur = 0.0f;   // 0 = bilinear spreading only; > 0 also a 3x3 blur with this side weight
};

inline constexpr int kMaxFeatureDim = 1024;
using FeatureVector = std::array<float, kMaxFeatureDim>;

int FeatureDim(const FeatureParams& params);

// Fills out[0 .. FeatureDim) with a unit-length feature vector; returns false when there is no
// ink (then the vector is all zeros).
bool ComputeFeatures(std::span<const InkStroke> strokes, const FeatureParams& params,
                     FeatureVector& out);

}  // namespace penlib::ink
