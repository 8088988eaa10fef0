// Reading one character with a given model: the rules that decline ink before the network is
// asked, the network's probabilities, and the acceptance threshold.
#pragma once

#include <span>

#include "penlib/ink/network.h"
#include "penlib/ink/recognizer.h"

namespace penlib::ink {

// More strokes than any digit is written with: a scribble or hatching.
inline constexpr int kMostStrokes = 6;
// Ink longer than this many times the larger side of its box is no digit (the longest training
// digit, a looped 8 or a retraced 0, is about 7 times its size; scribbles go far beyond).
inline constexpr double kLongestInk = 12.0;
// A character less high than this share of its width is a dash, no digit (no training digit of
// any writer is flatter than 0.45; a dash or a 7's bar alone is).
inline constexpr double kFlattest = 0.3;

// Reads `strokes` as one character: `ch` is the most probable digit when its probability is at
// least `accept` and no rule declines the ink; `confidence` is that probability (0 when a rule
// declined the ink before the network was asked).
CharMatch ReadCharacter(const Model& model, std::span<const InkStroke> strokes, float accept);

}  // namespace penlib::ink
