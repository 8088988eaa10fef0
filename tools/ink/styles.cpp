// Draws the catalogue of the ways of writing a digit (docs/ink.md, "Ways of writing a digit"): for
// each way, three digits of the training writers, written so in the data or given the way by the
// training copies' own change (tools/ink/augment.h), as a small one-bit picture with a dot where
// each stroke begins.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/png.h"
#include "penlib/ink/ink_box.h"
#include "penlib/ink/pen_data.h"
#include "tools/ink/augment.h"

namespace ink = penlib::ink;

namespace {

constexpr int kCell = 48;     // one digit's square, in pixels
constexpr int kMargin = 5;    // inside it
constexpr int kExamples = 3;  // digits a picture

// One way of writing: its picture's name, the digit, and either a style the training copies give or
// the strokes a digit written that way in the data has (0: any).
struct Way {
  const char* name;
  int digit;
  bool styled;
  orsa_ink::Style style;
  size_t strokes;
};
constexpr Way kWays[] = {
    {"one", 1, false, {}, 1},
    {"one-flagged", 1, true, orsa_ink::Style::kFlaggedOne, 0},
    {"one-footed", 1, true, orsa_ink::Style::kFootedOne, 0},
    {"seven", 7, false, {}, 1},
    {"seven-two-strokes", 7, false, {}, 2},
    {"seven-short-top", 7, true, orsa_ink::Style::kShortTopSeven, 0},
    {"seven-upright", 7, true, orsa_ink::Style::kUprightSeven, 0},
    {"seven-crossed", 7, true, orsa_ink::Style::kCrossedSeven, 0},
    {"zero", 0, false, {}, 1},
    {"zero-slashed", 0, true, orsa_ink::Style::kSlashedZero, 0},
    {"zero-barred", 0, true, orsa_ink::Style::kBarredZero, 0},
    {"zero-from-bottom", 0, true, orsa_ink::Style::kZeroFromBottom, 0},
    {"four-one-stroke", 4, false, {}, 1},
    {"four-two-strokes", 4, false, {}, 2},
    {"four-open", 4, true, orsa_ink::Style::kOpenFour, 0},
    {"four-closed", 4, true, orsa_ink::Style::kClosedFour, 0},
    {"two", 2, false, {}, 1},
    {"two-looped", 2, true, orsa_ink::Style::kLoopedTwo, 0},
    {"three", 3, false, {}, 1},
    {"three-flat-top", 3, true, orsa_ink::Style::kFlatThree, 0},
    {"five-one-stroke", 5, false, {}, 1},
    {"five-two-strokes", 5, false, {}, 2},
    {"six", 6, false, {}, 1},
    {"eight", 8, false, {}, 1},
    {"eight-two-circles", 8, true, orsa_ink::Style::kTwoCircleEight, 0},
    {"nine", 9, false, {}, 1},
    {"nine-curled", 9, true, orsa_ink::Style::kCurledNine, 0},
};

void Dot(pictures::Picture& p, int x, int y, int half) {
  for (int dy = -half; dy <= half; ++dy)
    for (int dx = -half; dx <= half; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < p.width && py < p.height)
        p.pixels[static_cast<size_t>(py) * static_cast<size_t>(p.width) + static_cast<size_t>(px)] =
            1;
    }
}

// The ink drawn into the square at `left`, fitted to it with its aspect kept.
void Draw(pictures::Picture& p, int left, const std::vector<ink::InkStroke>& strokes) {
  const ink::Box box = ink::BoxOf(strokes);
  if (box.Empty()) return;
  const double size = std::max<double>(1.0, static_cast<double>(box.Size()));
  const double scale = (kCell - 2 * kMargin) / size;
  const double ox = left + 0.5 * kCell - 0.5 * scale * static_cast<double>(box.Width());
  const double oy = 0.5 * kCell - 0.5 * scale * static_cast<double>(box.Height());
  auto at = [&](const ink::InkPoint& q, double& x, double& y) {
    x = ox + scale * static_cast<double>(q.x - box.left);
    y = oy + scale * static_cast<double>(q.y - box.top);
  };
  for (const ink::InkStroke& s : strokes)
    for (size_t i = 0; i < s.size(); ++i) {
      double x0, y0, x1, y1;
      at(s[i], x0, y0);
      at(s[i + 1 < s.size() ? i + 1 : i], x1, y1);
      const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(x1 - x0, y1 - y0) * 2)));
      for (int k = 0; k <= n; ++k)
        Dot(p, static_cast<int>(std::lround(x0 + (x1 - x0) * k / n)),
            static_cast<int>(std::lround(y0 + (y1 - y0) * k / n)), 0);
    }
  for (const ink::InkStroke& s : strokes) {
    if (s.empty()) continue;
    double x, y;
    at(s.front(), x, y);
    Dot(p, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(
        stderr,
        "usage: cafe-orsa-ink-styles DATA FOLDER\n"
        "  Writes FOLDER/NAME.png for every way of writing a digit of the catalogue,\n"
        "  from the digits of the pen data file DATA (data/pendigits/pendigits-orig.tra).\n");
    return 2;
  }
  std::vector<ink::PenSegment> digits;
  std::string error;
  if (!ink::ReadPenDataFile(argv[1], digits, error)) {
    std::fprintf(stderr, "cafe-orsa-ink-styles: %s\n", error.c_str());
    return 1;
  }
  for (const Way& way : kWays) {
    pictures::Picture picture;
    picture.width = kCell * kExamples;
    picture.height = kCell;
    picture.pixels.assign(static_cast<size_t>(picture.width) * kCell, 0);
    int drawn = 0;
    std::vector<int> writers;
    for (size_t i = 0; i < digits.size() && drawn < kExamples; ++i) {
      const ink::PenSegment& d = digits[i];
      if (d.label != std::string(1, static_cast<char>('0' + way.digit)) ||
          std::find(writers.begin(), writers.end(), d.writer) != writers.end())
        continue;
      std::vector<ink::InkStroke> strokes = d.strokes;
      if (way.styled) {
        orsa_ink::Random random(static_cast<uint64_t>(i) * 7919 + 1);
        if (d.strokes.size() > 2 || !orsa_ink::ApplyStyle(strokes, way.style, random)) continue;
      } else if (way.strokes && strokes.size() != way.strokes) {
        continue;
      }
      writers.push_back(d.writer);
      Draw(picture, drawn * kCell, strokes);
      ++drawn;
    }
    const std::string path = std::string(argv[2]) + "/" + way.name + ".png";
    if (drawn < kExamples) {
      std::fprintf(stderr, "cafe-orsa-ink-styles: %s: only %d digits\n", way.name, drawn);
      return 1;
    }
    if (!pictures::WritePng(path, picture, error)) {
      std::fprintf(stderr, "cafe-orsa-ink-styles: %s: %s\n", path.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}
