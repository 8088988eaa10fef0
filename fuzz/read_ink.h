// What the ink targets ask of the recogniser on any strokes (at least one): to read them as one
// character, as a field's entry `height` pixels high (0 unknown), with the last stroke weighed as
// a scratch-out of the others, and, with a height, scaled to the field. Aborts when anything but
// a digit or the decimal point comes out.
#pragma once

#include <cstdlib>
#include <vector>

#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

inline void ReadInkEveryWay(const std::vector<penlib::ink::InkStroke>& strokes, int height) {
  namespace ink = penlib::ink;
  ink::CharMatch m = ink::RecognizeCharacter(strokes);
  if (m.ch != 0 && (m.ch < '0' || m.ch > '9')) std::abort();
  ink::EntryOptions options;
  options.fieldHeight = height;
  for (char c : ink::RecognizeEntry(strokes, options)) {
    if ((c < '0' || c > '9') && c != '.') std::abort();
  }
  std::vector<ink::InkStroke> entry(strokes.begin(), strokes.end() - 1);
  (void)ink::IsScratchOut(entry, strokes.back());
  if (height > 0) (void)ink::RecognizeCharacter(ink::ScaleToHeight(strokes, height));
}
