// Recognition of hand-written digits and the decimal point in the pen fields of a form.
//
// Ink arrives as strokes of points in panel pixels (y grows downward). A field's strokes are
// split into characters from left to right, each character is read by a small network trained on
// real writers' digits (and on letters and scribbles, as what is no digit), and small dots near
// the baseline become decimal points. Ink that is not surely a digit gives no character at all
// rather than a guess.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace penlib::ink {

struct InkPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const InkPoint&, const InkPoint&) = default;
};
using InkStroke = std::vector<InkPoint>;

struct CharMatch {
  char ch = 0;              // '0'..'9', or 0 when the ink is not surely a digit
  char nearest = 0;         // the most probable digit even when declined, 0 when not asked
  float confidence = 0.0f;  // the probability of `nearest`, 0..1
  float margin = 0.0f;      // ln of how many times `nearest` is as probable as the next digit
  float notDigit = 0.0f;    // the probability that the ink is no digit at all, 0..1
};

// Recognises the strokes of one digit, in any stroke order and stroke direction.
CharMatch RecognizeCharacter(std::span<const InkStroke> strokes);

// The bytes the compiled-in model takes in the program: its weights and its tables.
size_t ModelBytes();
// A short digest of what made the compiled-in model: the trainer's sources and options, the
// versions it ran on and the data (docs/ink.md, "When to retrain").
const char* ModelFingerprint();

struct EntryOptions {
  // Height of the field in pixels; used as the digit height when the entry holds no digit yet
  // (a lone decimal point). 0 = unknown.
  int fieldHeight = 0;
};

// One character of an entry: the indices of its strokes (into the entry's strokes) and what it
// was recognised as ('.' for a decimal point, 0 for unrecognisable ink).
struct EntryChar {
  std::vector<int> strokes;
  char ch = 0;
  int left = 0, right = 0, top = 0, bottom = 0;  // bounding box of its ink
};

// Splits the strokes of a field into characters from left to right.
std::vector<EntryChar> SplitEntry(std::span<const InkStroke> strokes,
                                  const EntryOptions& options = {});

// Splits and recognises; the result holds only the recognised characters, left to right.
std::string RecognizeEntry(std::span<const InkStroke> strokes, const EntryOptions& options = {});

// True when `stroke`, added to a field that already holds `entry`, is a scratch-out: one
// near-straight horizontal stroke drawn through the middle of the entry across most of its width.
bool IsScratchOut(std::span<const InkStroke> entry, const InkStroke& stroke);

}  // namespace penlib::ink
