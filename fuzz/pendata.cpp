// The pen-data reader on any text, and the recogniser on whatever ink it accepts, each segment
// alone: as one character (as it stands and scaled to a field's height, as the ink command reads
// it) and as a field's entry (split into characters, scratch-out weighed).
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "penlib/ink/pen_data.h"
#include "read_ink.h"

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
  for (const ink::PenSegment& s : segments) ReadInkEveryWay(s.strokes, height);
  return 0;
}
