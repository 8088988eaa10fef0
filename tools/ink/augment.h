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
  // Taken in time as a pen, a finger or a mouse delivers it: at a device's rate (a browser's
  // coalesced 60 Hz to a tablet's 240 Hz), slowing in the turns, with a point lost now and then.
  double hardware = 0.5;
  // The ways of writing a digit that some people and schools have and the data holds rarely
  // (Style), given now and then to a digit written without them.
  bool styles = true;
};

// Ways of writing a digit that the training copies give to real ink of another way (docs/ink.md,
// "Ways of writing a digit"), and the look-alikes they must stay apart from.
enum class Style : int {
  kFlaggedOne,      // a long up-stroke flag at a 1's top (not a 7)
  kFootedOne,       // a foot under a 1
  kShortTopSeven,   // a 7 whose top is short (still a 7, not a flagged 1)
  kUprightSeven,    // a 7 of a level top and an upright stem (not a flagged 1)
  kCrossedSeven,    // a bar across a 7's stem
  kSlashedZero,     // a slash through a 0, across its box (not an 8)
  kBarredZero,      // a short bar inside a 0 (not an 8)
  kZeroFromBottom,  // a 0 begun at its bottom (not a 6)
  kOpenFour,        // a closed-top 4 opened at its top (not a 9)
  kClosedFour,      // an open-top 4 closed at its top (not a 9)
  kLoopedTwo,       // a loop where a 2's diagonal meets its base
  kFlatThree,       // a flat top and a diagonal for a 3's upper bowl (not a 7)
  kCurledNine,      // a 9 whose tail curls to the left at its end (not an 8)
  kTwoCircleEight,  // an 8 as two circles, one on the other (not a barred 0)
};
inline constexpr int kStyleCount = 14;
// The digit a style is given to.
int StyleDigit(Style style);

// The ink (of the style's digit) written in `style`, at full resolution with nothing else changed;
// the ink as it was when it has not the shape the style needs (false then).
bool ApplyStyle(std::vector<penlib::ink::InkStroke>& ink, Style style, Random& random);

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
