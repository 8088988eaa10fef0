// The pen-data reader on any text, and the recogniser on whatever ink it accepts: as the ink
// command reads it (each segment alone, as it stands and scaled to a field's height) and as a
// field's entry (split into characters, scratch-out weighed).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

namespace ink = penlib::ink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the field height: 0 unknown, else 4 to 258 pixels.
  int height = data[0] == 0 ? 0 : data[0] + 3;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  std::vector<ink::PenSegment> segments;
  std::string error;
  if (!ink::ReadPenData(in, segments, error) && error.empty()) std::abort();
  size_t points = 0;
  for (const ink::PenSegment& s : segments) {
    for (const ink::InkStroke& stroke : s.strokes) points += stroke.size();
  }
  if (points > 20000) return 0;  // recognition time grows with the ink; keep runs quick
  for (const ink::PenSegment& s : segments) {
    ink::CharMatch m = ink::RecognizeCharacter(s.strokes);
    if (m.ch != 0 && (m.ch < '0' || m.ch > '9')) std::abort();
    if (height > 0) (void)ink::RecognizeCharacter(ink::ScaleToHeight(s.strokes, height));
    ink::EntryOptions options;
    options.fieldHeight = height;
    std::string read = ink::RecognizeEntry(s.strokes, options);
    for (char c : read) {
      if ((c < '0' || c > '9') && c != '.') std::abort();
    }
    std::vector<ink::InkStroke> entry(s.strokes.begin(), s.strokes.end() - 1);
    (void)ink::IsScratchOut(entry, s.strokes.back());
  }
  return 0;
}
