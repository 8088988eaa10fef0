// Hand-written entries made from the training writers' digits: each digit is scaled to the
// height of a field's writing and placed left to right, as a visitor writes in a form field.
#pragma once

#include <string>
#include <vector>

#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

namespace orsa_ink {

struct EntryLayout {
  int left = 0;      // where the first character's ink begins
  int baseline = 0;  // the row the digits stand on (their lowest row)
  int height = 12;   // digit height in pixels
  int gap = 3;       // pixels between characters
};

// Ink for `text` (digits and '.') written by `writer`: each digit is the writer's first sample
// of it (with two strokes for 4, 5 and 7 when the writer has one), scaled to `height`; a '.' is
// a short dab on the baseline. Points in the layout's coordinates, repeated points left out.
// False, with a message, when the writer lacks a digit or the text holds another character.
bool LayOutEntry(const std::vector<penlib::ink::PenSegment>& digits, const std::string& text,
                 int writer, const EntryLayout& layout, std::vector<penlib::ink::InkStroke>& out,
                 std::string& error);

}  // namespace orsa_ink
