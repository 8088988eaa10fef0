// The pen data parser: segments, pen-down and pen-up blocks read line by line with their line
// numbers in every error, plus ScaleToHeight(), which sizes ink as if written in a field that high.
// Used by the ink tool, the trainer, the bench, the fuzz targets and the tests.
#include "penlib/ink/pen_data.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>

#include "penlib/ink/ink_box.h"

namespace penlib::ink {
namespace {

// Turns pen text into segments of strokes, and rescales strokes for a field. ReadPenDataFile opens
// a stream and hands it to ReadPenData, which cuts each line into tokens with Trim, NextToken and
// ParseInt and gathers strokes in one pending segment until the next .SEGMENT or the end of input
// completes it. Failures travel back as false plus a text built by At, to which the file reader
// adds its path. ScaleToHeight stands apart and works on strokes from any source.
constexpr long kCoordinateLimit = 1000000;

// Returns a view into the caller's buffer, so it is valid only as long as that text. A trailing
// '\r' goes too, which lets files with CRLF line ends parse.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Splits off the next blank-separated token.
std::string_view NextToken(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  std::string_view token = s.substr(0, end);
  // The caller's view moves past the token, so successive calls walk along the line; an empty
  // token means nothing is left.
  s.remove_prefix(end);
  return token;
}

bool ParseInt(std::string_view token, long& value) {
  if (token.empty()) return false;
  const char* first = token.data();
  const char* last = token.data() + token.size();
  // from_chars accepts a leading minus but no plus.
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole token must be used up: "12a" stops at the 'a' and fails, and a number too big for
  // long fails through ec.
  return ec == std::errc() && ptr == last;
}

std::string At(int line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

}  // namespace

bool ReadPenData(std::istream& in, std::vector<PenSegment>& out, std::string& error) {
  std::string text;
  int line = 0;
  bool haveSegment = false;
  bool penDown = false;
  PenSegment segment;

  // Runs at each .SEGMENT and once at the end. Having no pending segment counts as success, so
  // empty input gives true and adds nothing.
  auto finishSegment = [&](int at) -> bool {
    if (!haveSegment) return true;
    if (segment.strokes.empty()) {
      error = At(at, "segment of line " + std::to_string(segment.line) + " has no strokes");
      return false;
    }
    out.push_back(std::move(segment));
    // Back to the defaults, so that writer and index of one segment don't leak into the next.
    segment = PenSegment{};
    haveSegment = false;
    return true;
  };

  while (std::getline(in, text)) {
    // Counted before blank lines are skipped, so reported numbers match the file.
    ++line;
    std::string_view rest = Trim(text);
    if (rest.empty()) continue;
    if (rest.front() == '.') {
      std::string_view keyword = NextToken(rest);
      if (penDown && keyword != ".PEN_UP") {
        error = At(line, std::string(keyword) + " while the pen is down (.PEN_UP missing)");
        return false;
      }
      if (keyword == ".SEGMENT") {
        // Must come before the new line number and label are stored, as it hands over the previous
        // segment and resets it.
        if (!finishSegment(line)) return false;
        haveSegment = true;
        segment.line = line;
        size_t open = rest.find('"');
        size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
        if (open != std::string_view::npos && close != std::string_view::npos) {
          segment.label = std::string(rest.substr(open + 1, close - open - 1));
        } else {
          std::string_view token, last;
          while (!(token = NextToken(rest)).empty()) last = token;
          segment.label = std::string(last);
        }
      } else if (keyword == ".COMMENT") {
        if (!haveSegment) continue;
        NextToken(rest);  // the label again
        long writer = 0, index = 0;
        // A missing or unfit number is no error: the field keeps its -1. The bounds also keep the
        // cast to int lossless.
        if (ParseInt(NextToken(rest), writer) && writer >= 0 && writer < 1000000)
          segment.writer = static_cast<int>(writer);
        if (ParseInt(NextToken(rest), index) && index >= 0 && index < 1000000000)
          segment.index = static_cast<int>(index);
      } else if (keyword == ".PEN_DOWN") {
        if (!haveSegment) {
          error = At(line, ".PEN_DOWN before any .SEGMENT");
          return false;
        }
        penDown = true;
        // Opens an empty stroke, so back() is valid for the points and for the check at .PEN_UP.
        segment.strokes.emplace_back();
      } else if (keyword == ".PEN_UP") {
        if (!penDown) {
          error = At(line, ".PEN_UP without .PEN_DOWN");
          return false;
        }
        penDown = false;
        if (segment.strokes.back().empty()) {
          error = At(line, "stroke without points");
          return false;
        }
      }
      // Other keywords (.INCLUDE, .LEXICON, .HIERARCHY, ...) carry nothing for recognition.
      continue;
    }
    if (!penDown) {
      std::string shown(rest.substr(0, std::min<size_t>(rest.size(), 20)));
      for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
      error = At(line, "unexpected text outside a stroke: \"" + shown + "\"");
      return false;
    }
    long x = 0, y = 0;
    // Evaluated left to right, x before y; a third token, as in "10 20 5", is refused.
    if (!ParseInt(NextToken(rest), x) || !ParseInt(NextToken(rest), y) ||
        !NextToken(rest).empty()) {
      error = At(line, "expected a point \"x y\" of two integers");
      return false;
    }
    // Compared as they are: the magnitude of the least long is no long.
    if (x < -kCoordinateLimit || x > kCoordinateLimit || y < -kCoordinateLimit ||
        y > kCoordinateLimit) {
      error = At(line, "coordinate out of range");
      return false;
    }
    // A file y of 120 becomes 500 - 120 = 380. The range check above keeps both values well within
    // int.
    segment.strokes.back().push_back(
        InkPoint{static_cast<int>(x), static_cast<int>(kPenDataGrid - y)});
  }
  // getline ends the loop both at end of input and on a failed read; only bad() tells them apart.
  if (in.bad()) {
    error = At(line, "read error");
    return false;
  }
  // Checked before the last segment is finished, otherwise one with a cut-off stroke would be
  // handed out.
  if (penDown) {
    error = At(line, "input ends inside a stroke (.PEN_UP missing)");
    return false;
  }
  return finishSegment(line);
}

bool ReadPenDataFile(const std::string& path, std::vector<PenSegment>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  if (!ReadPenData(in, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::vector<InkStroke> ScaleToHeight(const std::vector<InkStroke>& strokes, int height) {
  const Box box = BoxOf(strokes);
  if (strokes.empty() || box.Empty()) return strokes;
  // At least 1, so the division below is defined for ink without height. A Height() of 200 and a
  // field of 40 give a factor of 0.2.
  const double span = static_cast<double>(std::max<int64_t>(1, box.Height()));
  // Flat ink would grow far wider than any field: its larger side stays within kScaledLimit.
  const double factor =
      std::min(static_cast<double>(std::max(height, 1)) / span,
               kScaledLimit / static_cast<double>(std::max<int64_t>(1, box.Size())));
  std::vector<InkStroke> result;
  result.reserve(strokes.size());
  for (const InkStroke& s : strokes) {
    InkStroke& scaled = result.emplace_back();
    scaled.reserve(s.size());
    for (const InkPoint& p : s) {
      // Subtracted as doubles, since the difference of two int coordinates may not fit an int.
      // With left 30 and factor 0.2, x = 130 becomes 20.
      const double x = (static_cast<double>(p.x) - box.left) * factor;
      const double y = (static_cast<double>(p.y) - box.top) * factor;
      scaled.push_back(
          InkPoint{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))});
    }
  }
  return result;
}

}  // namespace penlib::ink
