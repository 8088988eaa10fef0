/*
 * Turns ink into one unit-length vector that says how much line of each orientation lies in each
 * grid cell. Segments are scaled to the ink's box, cut into short pieces and spread over
 * neighbouring cells and orientation bins; then the grid is optionally blurred, divided by the
 * ink's length, optionally square-rooted and normalised. Angles are folded to a half turn, so
 * drawing a stroke backwards gives the same bins.
 */
#include "penlib/ink/features.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "penlib/ink/ink_box.h"

namespace penlib::ink {

// Cells run row by row with orientation varying fastest: bin o of cell (x, y) is at (y * grid + x)
// * orients + o.
int FeatureDim(const FeatureParams& params) {
  return params.grid * params.grid * params.orientations;
}

bool ComputeFeatures(std::span<const InkStroke> strokes, const FeatureParams& params,
                     FeatureVector& out) {
  const int dim = FeatureDim(params);
  std::fill(out.begin(), out.end(), 0.0f);
  const Box box = BoxOf(strokes);
  // `out` is already zeroed here, so empty ink returns false with all zeros.
  if (box.empty()) return false;
  // A lone dot has a box of size 0; the floor of 1 keeps the scale finite.
  const float size = static_cast<float>(std::max(box.size(), 1));
  const float cx = 0.5f * static_cast<float>(box.left + box.right);
  const float cy = 0.5f * static_cast<float>(box.top + box.bottom);
  const int grid = params.grid;
  const int orients = params.orientations;
  const float scale = 1.0f / size;

  // Adds weight at unit-square position (u, v) to orientation bins o0/o1.
  auto splat = [&](float u, float v, int o0, float w0, int o1, float w1) {
    // Cell centres lie at half cells: with grid 8, u = 0.5 gives gx = 3.5, shared equally by cells
    // 3 and 4.
    const float gx = u * static_cast<float>(grid) - 0.5f;
    const float gy = v * static_cast<float>(grid) - 0.5f;
    const int ix = static_cast<int>(std::floor(gx));
    const int iy = static_cast<int>(std::floor(gy));
    const float fx = gx - static_cast<float>(ix);
    const float fy = gy - static_cast<float>(iy);
    for (int dy = 0; dy < 2; ++dy) {
      // At the border both neighbours clamp to the same cell, so no weight is lost.
      const int cyi = std::clamp(iy + dy, 0, grid - 1);
      const float wy = dy ? fy : 1.0f - fy;
      for (int dx = 0; dx < 2; ++dx) {
        const int cxi = std::clamp(ix + dx, 0, grid - 1);
        const float w = wy * (dx ? fx : 1.0f - fx);
        float* cell = &out[static_cast<size_t>((cyi * grid + cxi) * orients)];
        cell[o0] += w * w0;
        cell[o1] += w * w1;
      }
    }
  };

  float total = 0.0f;
  for (const InkStroke& s : strokes) {
    if (s.empty()) continue;
    bool moved = false;
    for (size_t i = 1; i < s.size(); ++i) {
      const float ax = (static_cast<float>(s[i - 1].x) - cx) * scale + 0.5f;
      const float ay = (static_cast<float>(s[i - 1].y) - cy) * scale + 0.5f;
      const float dx = static_cast<float>(s[i].x - s[i - 1].x) * scale;
      const float dy = static_cast<float>(s[i].y - s[i - 1].y) * scale;
      const float len = std::sqrt(dx * dx + dy * dy);
      if (len <= 0.0f) continue;
      moved = true;
      float angle = std::atan2(dy, dx);
      if (angle < 0.0f) angle += std::numbers::pi_v<float>;
      // With 4 orientations, t = 3.25 puts three quarters in bin 3 and a quarter in bin 0.
      float t = angle / std::numbers::pi_v<float> * static_cast<float>(orients);
      int o0 = static_cast<int>(std::floor(t));
      const float f = t - static_cast<float>(o0);
      // An angle of exactly pi gives t = orients, which must wrap to bin 0.
      o0 %= orients;
      const int o1 = (o0 + 1) % orients;
      // Pieces are at most params.step long, so a long segment marks the cells it crosses; a
      // length of 0.05 with step 0.02 makes 3 pieces.
      const int steps = std::max(1, static_cast<int>(std::ceil(len / params.step)));
      const float w = len / static_cast<float>(steps);
      for (int k = 0; k < steps; ++k) {
        const float r = (static_cast<float>(k) + 0.5f) / static_cast<float>(steps);
        splat(ax + r * dx, ay + r * dy, o0, w * (1.0f - f), o1, w * f);
      }
      total += len;
    }
    if (!moved) {
      // A dot: a little ink of every orientation.
      const float u = (static_cast<float>(s[0].x) - cx) * scale + 0.5f;
      const float v = (static_cast<float>(s[0].y) - cy) * scale + 0.5f;
      const float w = 0.05f / static_cast<float>(orients);
      for (int o = 0; o + 1 < orients; o += 2) splat(u, v, o, w, o + 1, w);
      total += 0.05f;
    }
  }
  if (params.blur > 0.0f) {
    // The blur writes to a copy because each cell needs its neighbours' unblurred values.
    FeatureVector tmp{};
    const float b = params.blur;
    for (int y = 0; y < grid; ++y)
      for (int x = 0; x < grid; ++x)
        for (int o = 0; o < orients; ++o) {
          float sum = 0.0f, wsum = 0.0f;
          for (int ddy = -1; ddy <= 1; ++ddy)
            for (int ddx = -1; ddx <= 1; ++ddx) {
              const int xx = x + ddx, yy = y + ddy;
              if (xx < 0 || yy < 0 || xx >= grid || yy >= grid) continue;
              const float w = (ddx ? b : 1.0f) * (ddy ? b : 1.0f);
              sum += w * out[static_cast<size_t>((yy * grid + xx) * orients + o)];
              // Dividing by the weights actually used keeps border cells from fading: with b = 0.5
              // they sum to 4 inside and 2.25 in a corner.
              wsum += w;
            }
          tmp[static_cast<size_t>((y * grid + x) * orients + o)] = sum / wsum;
        }
    out = tmp;
  }
  float norm = 0.0f;
  for (int i = 0; i < dim; ++i) {
    float v = out[static_cast<size_t>(i)] / std::max(total, 1e-6f);
    if (params.root) v = std::sqrt(v);
    out[static_cast<size_t>(i)] = v;
    norm += v * v;
  }
  if (norm <= 0.0f) return false;
  const float inv = 1.0f / std::sqrt(norm);
  for (int i = 0; i < dim; ++i) out[static_cast<size_t>(i)] *= inv;
  return true;
}

}  // namespace penlib::ink
