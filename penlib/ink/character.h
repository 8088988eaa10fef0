// Reading one character with a given model: the rules that decline ink before the network is
// asked, the network's probabilities, and the acceptance threshold.
#pragma once

#include <cstdint>
#include <span>

#include "penlib/ink/ink_box.h"
#include "penlib/ink/network.h"
#include "penlib/ink/recognizer.h"

namespace penlib::ink {

// The limits below come from all 18,366 training digits in data/ (the pendigits training
// writers and the six UNIPEN files), each with a margin.
// More strokes than any digit is written with (at most 3 in the data): a scribble or hatching.
inline constexpr int kMostStrokes = 6;
// Ink longer than this many times the larger side of its box is no digit (the longest digit
// in the data, a looped 8, is 6.3 times its size; scribbles go far beyond).
inline constexpr double kLongestInk = 12.0;
// A character less high than this share of its width is a dash, no digit (the flattest digit in
// the data, a wide 0, is 0.33 as high as wide; 12 of 18,366 are below 0.45).
inline constexpr double kFlattest = 0.3;

// Ink whose larger side is at most this many units is small: a form field's writing (rounded to
// whole pixels, 12 to 16 high) or a coarse tablet's; it has its own acceptance threshold. Small
// ink of at most kTinyInk units is tiny (a 12-pixel field's writing), coarser still, and has its
// own threshold too.
inline constexpr int64_t kSmallInk = 40;
inline constexpr int64_t kTinyInk = 14;
inline bool IsSmallInk(const Box& box) {
  return box.Size() <= kSmallInk;
}
inline bool IsTinyInk(const Box& box) {
  return box.Size() <= kTinyInk;
}
bool IsSmallInk(std::span<const InkStroke> strokes);

// Whether the rules above decline the ink (of box `box`) before a network is asked: empty ink,
// more strokes than a digit has, more ink than a digit has, or a dash.
bool RulesDecline(std::span<const InkStroke> strokes, const Box& box);

// Reads `strokes` as one character: `ch` is the most probable digit when "no digit" is at most
// the model's ratio (notDigitRatio) times as probable, it is more probable than the next digit by
// at least the model's acceptance margin for the ink (tiny, small or fine), and no rule declines
// the ink; `confidence` is that probability and `margin` its lead, the natural logarithm of how
// many times it is as probable as the next digit (both 0 when a rule declined the ink before the
// network was asked).
CharMatch ReadCharacter(const Model& model, std::span<const InkStroke> strokes);

}  // namespace penlib::ink
