// Changes to real ink that imitate what visitors make of it (for training the recogniser), and
// synthetic ink that is no digit.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "penlib/ink/recognizer.h"

namespace orsa_ink {

class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  double Uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(engine_);
  }
  int Integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
  double Normal() { return std::normal_distribution<double>(0.0, 1.0)(engine_); }
  std::mt19937_64& Engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

// How often each change beyond turning, slanting and stretching is made to a training copy.
struct Variation {
  // Rounded to whole pixels at the size of a form field's writing.
  double fieldShare = 0.5;
  // Two strokes in a row joined where the pen went through the air, as a hurried writer joins
  // them (a 4 or a 5 in one stroke).
  double join = 0.2;
  // The longest stroke lifted at its sharpest corner, as a careful writer writes a 7's bar and
  // stem apart.
  double split = 0.15;
  // A smooth, uneven warp of the shape.
  double warp = 0.5;
  // Marks some schools teach and others do not, added now and then to a digit written without
  // them: a bar across a 7, a foot under a 1, a slash through a 0.
  bool styles = true;
};

// A changed copy of the ink of a digit `label` (or of no digit, -1 or more than 9): turned,
// slanted, stretched, with tremor, an overshoot at a stroke's end and a coarser sampling rate
// now and then, the changes of `variation`, and written out either at full resolution or rounded
// to whole pixels at the size of a form field's writing.
std::vector<penlib::ink::InkStroke> Augment(const std::vector<penlib::ink::InkStroke>& ink,
                                            int label, const Variation& variation, Random& random);

// Tremor as a mouse or a finger adds it: every point moved by a slowly wandering offset of about
// `amplitude` times the ink's larger side.
std::vector<penlib::ink::InkStroke> AddTremor(const std::vector<penlib::ink::InkStroke>& ink,
                                              double amplitude, Random& random);

// A mark that is no digit: zigzags, hatching, random scribbles, coils, dashes and scattered
// strokes, at full resolution or at field size.
std::vector<penlib::ink::InkStroke> Scribble(Random& random);

}  // namespace orsa_ink
