// Reader for pen trajectories in the line-oriented ".SEGMENT / .PEN_DOWN / .PEN_UP" text format.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "penlib/ink/recognizer.h"

namespace penlib::ink {

// Height of the digitiser grid of the pen data files. The files count y upward; the reader turns
// it into screen orientation as y' = kPenDataGrid - y.
inline constexpr int kPenDataGrid = 500;

// The largest coordinate ScaleToHeight writes.
inline constexpr int kScaledLimit = 1 << 20;

struct PenSegment {
  std::string label;  // the quoted label of the .SEGMENT line
  int writer = -1;    // from ".COMMENT <label> <writer> <index>", -1 when absent
  int index = -1;
  int line = 0;  // line number of the .SEGMENT line
  std::vector<InkStroke> strokes;
};

// Reads every segment of the stream. On malformed or truncated input returns false with a
// message naming the line; `out` then holds the segments read before the fault.
bool ReadPenData(std::istream& in, std::vector<PenSegment>& out, std::string& error);
bool ReadPenDataFile(const std::string& path, std::vector<PenSegment>& out, std::string& error);

// Scales ink so that its height becomes `height` pixels (keeping the aspect ratio), moves it to
// the origin and rounds every point to whole pixels, as ink captured in a field of that height.
// Ink so flat that its width would pass kScaledLimit is scaled only so far.
std::vector<InkStroke> ScaleToHeight(const std::vector<InkStroke>& strokes, int height);

}  // namespace penlib::ink
