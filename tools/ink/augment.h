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

// A changed copy of the ink: turned, slanted, stretched, with tremor, an overshoot at a stroke's
// end and a coarser sampling rate now and then, and written out either at full resolution or
// rounded to whole pixels at the size of a form field's writing (`fieldShare` of the copies).
std::vector<penlib::ink::InkStroke> Augment(const std::vector<penlib::ink::InkStroke>& ink,
                                            Random& random, double fieldShare);

// Tremor as a mouse or a finger adds it: every point moved by a slowly wandering offset of about
// `amplitude` times the ink's larger side.
std::vector<penlib::ink::InkStroke> AddTremor(const std::vector<penlib::ink::InkStroke>& ink,
                                              double amplitude, Random& random);

// A mark that is no digit: zigzags, hatching, random scribbles, coils, dashes and scattered
// strokes, at full resolution or at field size.
std::vector<penlib::ink::InkStroke> Scribble(Random& random);

}  // namespace orsa_ink
