// Smoothing of small ink. Ink captured in a small field is rounded to whole pixels, so a pen path
// of a digit only 12 or 16 pixels high becomes a staircase with repeated points. Before such ink
// is matched against the templates (smooth full-resolution paths), each stroke is resampled by
// arc length and smoothed with a Gaussian along the path, and written out at a finer scale.
#pragma once

#include <span>
#include <vector>

#include "penlib/ink/recognizer.h"

namespace penlib::ink {

struct SmoothParams {
  int max_size = 0;  // ink whose larger side is at most this many pixels is smoothed; 0 = never
  int sigma = 0;     // width of the Gaussian along the path, in thousandths of a pixel
};

// Factor by which smoothed ink is finer than the input (its points keep sub-pixel positions).
inline constexpr int kSmoothScale = 16;

// True when `strokes` are small enough to be smoothed; then `out` holds the smoothed strokes in
// coordinates kSmoothScale times finer. False (and `out` untouched) otherwise.
bool SmoothSmallInk(std::span<const InkStroke> strokes, const SmoothParams& params,
                    std::vector<InkStroke>& out);

}  // namespace penlib::ink
