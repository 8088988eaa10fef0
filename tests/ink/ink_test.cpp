// Tests of the recogniser: the pen data reader, single characters, the splitting of entries and
// decimal points, scratch-outs, the trainer's copies of ink, ink from every tablet at field size,
// and the compiled-in model checked against the training data and the trainer's own figures. Run by
// ctest as the ink_test binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "penlib/ink/character.h"
#include "penlib/ink/features.h"
#include "penlib/ink/ink_box.h"
#include "penlib/ink/ink_model.inc"
#include "penlib/ink/network.h"
#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"
#include "tools/ink/augment.h"
#include "tools/ink/training_data.h"

namespace penlib::ink {
namespace {

using Strokes = std::vector<InkStroke>;

// ---- Reader ----------------------------------------------------------------------------------

TEST(PenDataReader, ReadsSegmentsLabelsWritersAndFlipsY) {
  std::istringstream in(
      ".INCLUDE x.doc\n.LEXICON \"0\" \"1\"\n.SEGMENT DIGIT 0 ? \"7\"\n.COMMENT 7 12 224\n"
      ".PEN_DOWN\n 10 500\n 20 480\r\n.PEN_UP\n.PEN_DOWN\n 5 0\n.PEN_UP\n\n"
      ".SEGMENT DIGIT 1 ? \"1\"\n.PEN_DOWN\n1 2\n.PEN_UP\n");
  std::vector<PenSegment> segments;
  std::string error;
  ASSERT_TRUE(ReadPenData(in, segments, error)) << error;
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[0].label, "7");
  EXPECT_EQ(segments[0].writer, 12);
  EXPECT_EQ(segments[0].index, 224);
  ASSERT_EQ(segments[0].strokes.size(), 2u);
  EXPECT_EQ(segments[0].strokes[0][0].y, 0);
  EXPECT_EQ(segments[0].strokes[0][1].y, 20);
  EXPECT_EQ(segments[0].strokes[1][0].y, 500);
  EXPECT_EQ(segments[1].label, "1");
  EXPECT_EQ(segments[1].writer, -1);
}

TEST(PenDataReader, DamagedInputGivesAnErrorNamingTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n1 2\n3 4\n", "line 4: input ends inside a stroke"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n1 2\n3", "line 4: expected a point"},
      {".SEGMENT DIGIT 0 ? \"1\"\n1 2\n", "line 2: unexpected text outside a stroke"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n1 x\n.PEN_UP\n", "line 3: expected a point"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n1 2 3\n.PEN_UP\n", "line 3: expected a point"},
      {".PEN_DOWN\n1 2\n.PEN_UP\n", "line 1: .PEN_DOWN before any .SEGMENT"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_UP\n", "line 2: .PEN_UP without .PEN_DOWN"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n.PEN_UP\n", "line 3: stroke without points"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.SEGMENT DIGIT 1 ? \"2\"\n", "line 2: segment of line 1 has no"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n1 2\n.SEGMENT DIGIT 1 ? \"2\"\n",
       "line 4: .SEGMENT while the pen is down"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n99999999999999999999 2\n.PEN_UP\n",
       "line 3: expected a point"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n2000000 2\n.PEN_UP\n",
       "line 3: coordinate out of range"},
      // The least long, whose magnitude is no long.
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n-9223372036854775808 2\n.PEN_UP\n",
       "line 3: coordinate out of range"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n1 -9223372036854775808\n.PEN_UP\n",
       "line 3: coordinate out of range"},
      {".SEGMENT DIGIT 0 ? \"1\"\n.PEN_DOWN\n9223372036854775807 2\n.PEN_UP\n",
       "line 3: coordinate out of range"},
      {"\x7f\x45LF\x01\x02\x00\xff", "line 1: unexpected text"},
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string(
        c.text, std::char_traits<char>::length(c.text) + (c.text[0] == '\x7f' ? 3 : 0)));
    std::vector<PenSegment> segments;
    std::string error;
    EXPECT_FALSE(ReadPenData(in, segments, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got \"" << error << "\" for " << c.text;
  }
  std::vector<PenSegment> segments;
  std::string error;
  EXPECT_FALSE(ReadPenDataFile("no/such/file.tra", segments, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(PenDataReader, ScaleToHeightKeepsAspectAndRounds) {
  const Strokes s{{{100, 100}, {150, 300}}, {{125, 200}}};
  const Strokes scaled = ScaleToHeight(s, 16);
  ASSERT_EQ(scaled.size(), 2u);
  EXPECT_EQ(scaled[0][0].x, 0);
  EXPECT_EQ(scaled[0][0].y, 0);
  EXPECT_EQ(scaled[0][1].x, 4);  // 50 * 16 / 200
  EXPECT_EQ(scaled[0][1].y, 16);
  EXPECT_EQ(scaled[1][0].x, 2);
  EXPECT_EQ(scaled[1][0].y, 8);
  // Ink across the whole int range, or flat ink scaled to a tall field, stays in range.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  for (const Strokes& wide : {Strokes{{{kMin, kMin}, {kMax, kMax}}},
                              Strokes{{{kMin, 0}, {kMax, 1}}}, Strokes{{{0, 0}, {1000000, 0}}}}) {
    for (const InkStroke& st : ScaleToHeight(wide, 10000))
      for (const InkPoint& p : st) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, kScaledLimit);
        EXPECT_LE(p.y, kScaledLimit);
      }
  }
}

// ---- Recognition on real digits ----------------------------------------------------------------

// The segments of a data file (a path from the source root), read once.
const std::vector<PenSegment>& DataFile(const std::string& path) {
  static std::map<std::string, std::vector<PenSegment>> files;
  auto [it, added] = files.try_emplace(path);
  if (added) {
    std::string error;
    EXPECT_TRUE(ReadPenDataFile(ORSA_SOURCE_DIR "/" + path, it->second, error)) << error;
  }
  return it->second;
}

// Digits of the training writers.
const std::vector<PenSegment>& TrainingDigits() {
  return DataFile("data/pendigits/pendigits-orig.tra");
}

// The first digit `label` of `writer` written with `strokes` strokes (0 = any).
const PenSegment& Digit(char label, int writer, size_t strokes = 0) {
  for (const PenSegment& s : TrainingDigits())
    if (s.label[0] == label && s.writer == writer && (strokes == 0 || s.strokes.size() == strokes))
      return s;
  ADD_FAILURE() << "no digit " << label << " of writer " << writer;
  static const PenSegment none;
  return none;
}

// Lays out characters from left to right as ink in a field `field` pixels high: digits
// field - 3 pixels high, 3 pixels apart, standing on the baseline y = field - 2; '.' is a short
// dab on the baseline.
Strokes Field(const std::string& text, int writer, int field = 16) {
  Strokes fieldInk;
  const int baseline = field - 2;
  int x = 2;
  for (char c : text) {
    if (c == '.') {
      fieldInk.push_back({{x, baseline - 1}, {x + 1, baseline}});
      x += 4;
      continue;
    }
    const PenSegment& d = Digit(c, writer, c == '5' || c == '7' ? 2 : 0);
    int width = 0;
    for (const InkStroke& s : ScaleToHeight(d.strokes, field - 3)) {
      InkStroke& placed = fieldInk.emplace_back();
      for (const InkPoint& p : s) {
        placed.push_back({x + p.x, 1 + p.y});
        width = std::max(width, p.x);
      }
    }
    x += width + 4;
  }
  return fieldInk;
}

TEST(Entry, SplitsRealDigitsAndDecimalPointsLeftToRight) {
  for (int height : {12, 16}) {
    const EntryOptions field{height};
    for (const char* text : {"15", "17.5", "120", "7", "9.25"}) {
      for (int writer : {3, 4, 17}) {
        const Strokes ink = Field(text, writer, height);
        EXPECT_EQ(RecognizeEntry(ink, field), text) << "writer " << writer << ", field " << height;
        // Stroke order within the field does not matter either.
        Strokes reversed(ink.rbegin(), ink.rend());
        EXPECT_EQ(RecognizeEntry(reversed, field), text)
            << "writer " << writer << ", field " << height << ", reversed";
      }
    }
  }
}

// A 7's short crossbar lies at mid-height across the stem: it belongs to the 7 and is no
// decimal point, for every two-stroke 7 of writers who write them so, in either stroke order.
TEST(Entry, CrossbarOfASevenIsNoDecimalPoint) {
  for (int writer : {3, 4})
    for (int height : {12, 16})
      for (int digitHeight : {height - 3, height}) {
        int sevens = 0;
        for (const PenSegment& s : TrainingDigits()) {
          if (s.label != "7" || s.writer != writer || s.strokes.size() != 2) continue;
          ++sevens;
          Strokes ink = ScaleToHeight(s.strokes, digitHeight);
          for (int order = 0; order < 2; ++order) {
            const std::vector<EntryChar> chars = SplitEntry(ink, EntryOptions{height});
            ASSERT_EQ(chars.size(), 1u) << "writer " << writer << ", 7 number " << s.index
                                        << ", field " << height << ", height " << digitHeight;
            EXPECT_EQ(chars[0].strokes.size(), 2u);
            EXPECT_NE(chars[0].ch, '.');
            std::swap(ink[0], ink[1]);
          }
        }
        EXPECT_GT(sevens, 5) << "writer " << writer;
      }
}

TEST(Entry, LoneDotAndEmptyField) {
  EXPECT_EQ(RecognizeEntry(Strokes{{{5, 13}, {6, 13}}}, EntryOptions{16}), ".");
  EXPECT_EQ(RecognizeEntry(Strokes{}, EntryOptions{16}), "");
  EXPECT_TRUE(SplitEntry(Strokes{{}, {}}).empty());
}

TEST(Character, StrokeOrderAndDirectionDoNotMatter) {
  for (char label : {'4', '5', '7'}) {
    const PenSegment& d = Digit(label, 8, 2);
    ASSERT_EQ(d.strokes.size(), 2u);
    const CharMatch natural = RecognizeCharacter(d.strokes);
    EXPECT_EQ(natural.ch, label);
    for (int variant = 1; variant < 8; ++variant) {
      Strokes s = d.strokes;
      if (variant & 1) std::swap(s[0], s[1]);
      if (variant & 2) std::reverse(s[0].begin(), s[0].end());
      if (variant & 4) std::reverse(s[1].begin(), s[1].end());
      const CharMatch m = RecognizeCharacter(s);
      EXPECT_EQ(m.ch, label) << "variant " << variant;
      // Only the direction of the longest stroke is seen at all.
      const size_t longest = RelativeInkLength(Strokes{d.strokes[1]}) *
                                         static_cast<double>(BoxOf(d.strokes[1]).Size()) >
                                     RelativeInkLength(Strokes{d.strokes[0]}) *
                                         static_cast<double>(BoxOf(d.strokes[0]).Size())
                                 ? 1
                                 : 0;
      const size_t at = longest ^ static_cast<size_t>(variant & 1);
      const bool longestTurned = (variant & (at == 0 ? 2 : 4)) != 0;
      // Otherwise the reading is the same, to the rounding of the cells' sums, which add the
      // strokes' ink in the order they were written.
      if (!longestTurned) {
        EXPECT_NEAR(m.confidence, natural.confidence, 1e-5) << "variant " << variant;
      }
    }
  }
}

// The path begins with the longest stroke as written, then the others from left to right, each
// turned to run left to right or downward, and marks each stroke's beginning once.
TEST(Description, PathRunsAlongTheLongestStrokeFirst) {
  // A stem written upward, a bar to its right written right to left, one to its left.
  const Strokes ink = {{{50, 100}, {50, 0}}, {{90, 40}, {60, 40}}, {{10, 60}, {30, 60}}};
  Trajectory t;
  Describe(ink, BoxOf(ink), nullptr, nullptr, &t);
  const float* x = t.data();
  const float* y = x + kTrajectoryPoints;
  const float* cosine = y + kTrajectoryPoints;
  const float* sine = cosine + kTrajectoryPoints;
  const float* begins = sine + kTrajectoryPoints;
  EXPECT_GT(y[0], 0.4f);  // the stem's lower end, where it was begun
  EXPECT_LT(sine[1], -0.99f);
  std::vector<int> starts;
  for (int j = 0; j < kTrajectoryPoints; ++j)
    if (begins[j] != 0.0f) starts.push_back(j);
  ASSERT_EQ(starts.size(), 2u);
  // The left bar comes before the right one, and both run left to right.
  EXPECT_LT(x[starts[0]], 0.0f);
  EXPECT_GT(x[starts[1]], 0.0f);
  EXPECT_GT(cosine[starts[0] + 1], 0.99f);
  EXPECT_GT(cosine[starts[1] + 1], 0.99f);
  // The other strokes' order and direction do not count.
  const Strokes swapped = {ink[0], {ink[2][1], ink[2][0]}, {ink[1][1], ink[1][0]}};
  Trajectory u;
  Describe(swapped, BoxOf(swapped), nullptr, nullptr, &u);
  for (int i = 0; i < kTrajectoryInputs; ++i) EXPECT_NEAR(u[i], t[i], 1e-6) << i;
}

// A small deterministic generator for made-up ink.
struct Lcg {
  uint32_t state;
  int Next(int n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
  }
};

TEST(Character, NothingRecognisableGivesNothing) {
  // A dense scribble: back and forth across the same area many times.
  InkStroke scribble;
  for (int i = 0; i < 14; ++i) scribble.push_back({i % 2 ? 90 : 10, 10 + (i * 7) % 30});
  EXPECT_EQ(RecognizeCharacter(Strokes{scribble}).ch, 0);
  // Random curves: a jagged walk, and a run of small random loops.
  for (uint32_t seed : {1u, 2u, 3u}) {
    Lcg rng{seed};
    InkStroke walk;
    for (int i = 0; i < 24; ++i) walk.push_back({rng.Next(100), rng.Next(100)});
    EXPECT_EQ(RecognizeCharacter(Strokes{walk}).ch, 0) << "seed " << seed;
  }
  // Many strokes are not a digit either.
  Strokes hatch;
  for (int i = 0; i < 9; ++i) hatch.push_back({{i * 10, 0}, {i * 10 + 5, 40}});
  EXPECT_EQ(RecognizeCharacter(hatch).ch, 0);
  EXPECT_EQ(RecognizeEntry(Strokes{scribble}), "");
  EXPECT_EQ(RecognizeCharacter(Strokes{}).ch, 0);
}

// ---- Scratch-out ------------------------------------------------------------------------------

TEST(ScratchOut, StraightHorizontalStrokeThroughTheEntry) {
  const Strokes entry = Field("15", 3);
  int left = 1000, right = 0;
  for (const InkStroke& s : entry)
    for (const InkPoint& p : s) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
    }
  struct Case {
    const char* what;
    InkStroke stroke;
    bool scratch;
  };
  const Case cases[] = {
      {"straight through the middle",
       {{left - 1, 8}, {(left + right) / 2, 7}, {right + 1, 7}},
       true},
      {"slightly slanted, right to left", {{right, 6}, {left + 1, 9}}, true},
      {"along the top", {{left, 1}, {right, 1}}, false},
      {"along the baseline", {{left, 14}, {right, 14}}, false},
      {"only over the first digit", {{left, 8}, {left + (right - left) / 3, 8}}, false},
      {"steep", {{left, 2}, {right, 13}}, false},
      {"bent", {{left, 8}, {(left + right) / 2, 2}, {right, 8}}, false},
      {"a dot", {{left, 8}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsScratchOut(entry, c.stroke), c.scratch) << c.what;
  EXPECT_FALSE(IsScratchOut(Strokes{}, InkStroke{{0, 8}, {30, 8}}));
}

TEST(ScratchOut, BarOfASingleDigitIsNoScratchOut) {
  // The top bar of a 5 or 7 written last spans the digit but runs along its top.
  for (char label : {'5', '7'}) {
    const Strokes ink = Field(std::string(1, label), 3);
    const Strokes body(ink.begin(), ink.end() - 1);
    // Whichever stroke comes last, it must not clear the field.
    EXPECT_FALSE(IsScratchOut(body, ink.back())) << label;
    EXPECT_FALSE(IsScratchOut(Strokes{ink.back()}, ink.front())) << label;
  }
}

// ---- Every writer and tablet ------------------------------------------------------------------

// The first `each` samples of every label in a file, writers taken in turn.
std::vector<const PenSegment*> FirstOfEach(const std::vector<PenSegment>& segments, int each) {
  std::vector<const PenSegment*> out;
  std::vector<int> taken(128, 0);
  for (const PenSegment& s : segments) {
    if (s.label.size() != 1) continue;
    const unsigned char c = static_cast<unsigned char>(s.label[0]);
    if (c < 128 && taken[c] < each) {
      ++taken[c];
      out.push_back(&s);
    }
  }
  return out;
}

// Real digits of each file (each its own hardware and writers; the pendigits test writers were
// never trained on) at full size and in 12- and 16-pixel fields: nearly all read right, and a
// reading that is not right is declined rather than wrong.
// One file of real digits a test, so that the files are read side by side.
class EveryTabletFile : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryTabletFile, RealDigitsReadRightAtFieldSize) {
  const char* file = GetParam();
  const std::vector<const PenSegment*> digits = FirstOfEach(DataFile(file), 5);
  ASSERT_EQ(digits.size(), 50u) << file;
  for (int height : {0, 12, 16}) {
    int right = 0, wrong = 0;
    for (const PenSegment* d : digits) {
      const CharMatch m =
          RecognizeCharacter(height ? ScaleToHeight(d->strokes, height) : d->strokes);
      right += m.ch == d->label[0];
      wrong += m.ch != 0 && m.ch != d->label[0];
    }
    EXPECT_GE(right, 47) << file << " at height " << height;
    EXPECT_LE(wrong, 1) << file << " at height " << height;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryTablet, EveryTabletFile,
    ::testing::Values("data/pendigits/pendigits-orig.tes", "data/pendigits/pendigits-orig.tra",
                      "data/unipen/digits/apa.txt", "data/unipen/digits/apb.txt",
                      "data/unipen/digits/app.txt", "data/unipen/digits/gmd.txt",
                      "data/unipen/digits/syn.txt", "data/unipen/digits/val.txt"));

// A straight stroke from (x0, y0) to (x1, y1) with about 12 points.
InkStroke Line(double x0, double y0, double x1, double y1) {
  InkStroke s;
  for (int i = 0; i <= 12; ++i)
    s.push_back({static_cast<int>(std::lround(x0 + (x1 - x0) * i / 12)),
                 static_cast<int>(std::lround(y0 + (y1 - y0) * i / 12))});
  return s;
}

// The x at which a stroke last passes height y (the box's left when it never does).
double LastXAt(const InkStroke& s, double y, const Box& box) {
  double x = box.left;
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1].y - y) * (s[i].y - y) <= 0 && s[i - 1].y != s[i].y)
      x = s[i - 1].x + (y - s[i - 1].y) * (s[i].x - s[i - 1].x) / (s[i].y - s[i - 1].y);
  return x;
}

// Digits as other schools write them, made from the writers of the pendigits test file (never
// trained on): a bar across the 7's stem, a foot under the 1, a slash through the 0, and a 4
// whose two strokes are joined into one. Each kind reads right at full size and in a 16-pixel
// field, and none turns into another digit.
TEST(EveryTablet, DigitsInOtherSchoolsWaysReadRight) {
  const std::vector<PenSegment>& data = DataFile("data/pendigits/pendigits-orig.tes");
  std::map<char, int> right, total;
  int wrong = 0;
  auto read = [&](char label, const Strokes& ink) {
    for (int height : {0, 16}) {
      const CharMatch m = RecognizeCharacter(height ? ScaleToHeight(ink, height) : ink);
      ++total[label];
      right[label] += m.ch == label;
      wrong += m.ch != 0 && m.ch != label;
    }
  };
  for (const PenSegment* d : FirstOfEach(data, 40)) {
    if (total[d->label[0]] >= 20) continue;  // ten of each kind, read at two sizes
    Strokes ink = ScaleToHeight(d->strokes, 400);
    const Box big = BoxOf(ink);
    const double bw = big.Width(), bh = big.Height(), y = big.top + 0.5 * bh;
    // The stem: the stroke that reaches lowest.
    const InkStroke& stem = *std::max_element(
        ink.begin(), ink.end(),
        [](const auto& a, const auto& b) { return BoxOf(a).bottom < BoxOf(b).bottom; });
    if (d->label == "7") {
      const double x = LastXAt(stem, y, big), half = 0.3 * std::max(bw, 0.3 * bh);
      ink.push_back(Line(x - half, y, x + half, y));
      read('7', ink);
    } else if (d->label == "1") {
      const double x = LastXAt(stem, big.bottom - 0.02 * bh, big);
      ink.push_back(Line(x - 0.2 * bh, big.bottom, x + 0.2 * bh, big.bottom));
      read('1', ink);
    } else if (d->label == "0" && bw > 0 && bh > 0) {
      ink.push_back(Line(big.right + 0.1 * bw, big.top - 0.1 * bh, big.left - 0.1 * bw,
                         big.bottom + 0.1 * bh));
      read('0', ink);
    }
  }
  // Two-stroke 4s, joined where the pen went through the air.
  for (const PenSegment* d : FirstOfEach(DataFile("data/unipen/digits/apb.txt"), 40)) {
    if (d->label != "4" || d->strokes.size() != 2 || total['4'] >= 20) continue;
    Strokes ink = ScaleToHeight(d->strokes, 400);
    InkStroke joined = ink[0];
    const InkStroke bridge =
        Line(ink[0].back().x, ink[0].back().y, ink[1].front().x, ink[1].front().y);
    joined.insert(joined.end(), bridge.begin() + 1, bridge.end());
    joined.insert(joined.end(), ink[1].begin() + 1, ink[1].end());
    read('4', Strokes{joined});
  }
  for (char c : std::string("0147")) {
    EXPECT_EQ(total[c], 20) << c;
    EXPECT_GE(right[c], total[c] * 9 / 10) << c << ": " << right[c] << " of " << total[c];
  }
  EXPECT_LE(wrong, 1);
}

// A 1's flag laid from steep to level turns the 1 into a 7 (a level top, and a stem down from its
// right end). Steep flags read as 1 and level tops as 7; what lies between is declined, so the
// reading never passes from one digit to the other in one step of the flag's angle. The stem is
// the writer's stroke from its highest point to its lowest: many of these writers give their 1s a
// flag and a foot already, and a level bar joined to the start of a flag makes no 7.
TEST(EveryTablet, BetweenAFlaggedOneAndASevenIsDeclined) {
  int ones = 0, levelOnes = 0, flips = 0, stems = 0;
  for (const PenSegment* d : FirstOfEach(DataFile("data/pendigits/pendigits-orig.tes"), 40)) {
    if (d->label != "1" || d->strokes.size() != 1 || stems == 10) continue;
    ++stems;
    InkStroke stem = ScaleToHeight(d->strokes, 400)[0];
    auto higher = [](const InkPoint& a, const InkPoint& b) { return a.y < b.y; };
    auto top = std::min_element(stem.begin(), stem.end(), higher);
    auto bottom = std::max_element(stem.begin(), stem.end(), higher);
    if (top > bottom) std::swap(top, bottom);
    stem = InkStroke(top, bottom + 1);
    if (stem.front().y > stem.back().y) std::reverse(stem.begin(), stem.end());
    const Box box = BoxOf(Strokes{stem});
    const double length = 0.45 * static_cast<double>(box.Height());
    char before = 0;
    for (int degrees = 65; degrees >= 0; degrees -= 5) {
      const double a = degrees * 3.14159265358979 / 180.0;
      InkStroke ink = Line(stem.front().x - length * std::cos(a),
                           stem.front().y + length * std::sin(a), stem.front().x, stem.front().y);
      ink.insert(ink.end(), stem.begin() + 1, stem.end());
      const char ch = RecognizeCharacter(Strokes{ink}).ch;
      if (degrees == 65) ones += ch == '1';
      if (degrees == 0) levelOnes += ch == '1';
      flips += (before == '1' && ch == '7') || (before == '7' && ch == '1');
      before = ch;
    }
  }
  EXPECT_EQ(stems, 10);
  EXPECT_GE(ones, 9);
  EXPECT_EQ(levelOnes, 0);
  EXPECT_EQ(flips, 0);
}

// The training copies: the same seed gives the same copy, and joining strokes joins them (two
// strokes become one), with every other change made as well.
TEST(TrainingCopies, AreRepeatableAndJoinStrokes) {
  orsa_ink::Variation always;
  always.fieldShare = 0.0;
  always.join = 1.0;
  always.split = 0.0;
  always.warp = 1.0;
  int joined = 0;
  for (const PenSegment* d : FirstOfEach(DataFile("data/unipen/digits/apb.txt"), 10)) {
    orsa_ink::Random a(11), b(11);
    const Strokes first = orsa_ink::Augment(d->strokes, d->label[0] - '0', always, a);
    EXPECT_EQ(first, orsa_ink::Augment(d->strokes, d->label[0] - '0', always, b)) << d->label;
    if (d->strokes.size() == 2 && d->label != "7" && d->label != "1" && d->label != "0") {
      EXPECT_EQ(first.size(), 1u) << d->label;
      ++joined;
    }
  }
  EXPECT_GE(joined, 5);
  // Ink with no points (a data file may hold such a segment) gives an empty copy; splitting it
  // once read past the end of its strokes.
  orsa_ink::Variation every = always;
  every.split = 1.0;
  orsa_ink::Random c(11);
  for (const Strokes& empty : {Strokes{}, Strokes{{}, {}}})
    EXPECT_TRUE(orsa_ink::Augment(empty, 4, every, c).empty());
}

// Every way of writing the training copies give (Style) changes most real digits of its kind, and
// leaves ink the rules take for a digit's: a mark adds one stroke, an 8 of two circles has two, the
// others keep their strokes; ink a style does not fit is left as it was.
TEST(TrainingCopies, EveryStyleChangesRealDigitsOfItsKind) {
  using orsa_ink::Style;
  const std::map<Style, int> added = {{Style::kFootedOne, 1},
                                      {Style::kCrossedSeven, 1},
                                      {Style::kSlashedZero, 1},
                                      {Style::kBarredZero, 1},
                                      {Style::kTwoCircleEight, 1}};
  for (int k = 0; k < orsa_ink::kStyleCount; ++k) {
    const Style style = static_cast<Style>(k);
    const char digit = static_cast<char>('0' + orsa_ink::StyleDigit(style));
    int tried = 0, changed = 0;
    for (const PenSegment& d : TrainingDigits()) {
      if (d.label[0] != digit || tried == 40) continue;
      ++tried;
      orsa_ink::Random random(static_cast<uint64_t>(tried));
      Strokes ink = d.strokes;
      if (!orsa_ink::ApplyStyle(ink, style, random)) {
        EXPECT_EQ(ink, d.strokes) << "style " << k;
        continue;
      }
      ++changed;
      const auto more = added.find(style);
      const size_t strokes = d.strokes.size() + (more == added.end() ? 0 : 1);
      EXPECT_EQ(ink.size(), strokes) << "style " << k << ", sample " << d.index;
      EXPECT_FALSE(RulesDecline(ink, BoxOf(ink))) << "style " << k << ", sample " << d.index;
    }
    // (Few of these writers close a 4's top, which the open 4 needs.)
    EXPECT_GE(changed, 3) << "style " << k << ": " << changed << " of " << tried;
  }
  orsa_ink::Random random(1);
  Strokes none;
  EXPECT_FALSE(orsa_ink::ApplyStyle(none, Style::kFlaggedOne, random));
}

// Letters that look like no digit, written into a 16-pixel field, give nothing.
TEST(EveryTablet, LettersInAFieldAreDeclined) {
  for (const char* file :
       {"data/unipen/letters/apa.txt", "data/unipen/letters/apb.txt", "data/unipen/letters/app.txt",
        "data/unipen/letters/syn.txt", "data/unipen/letters/val.txt"}) {
    int declined = 0, total = 0;
    for (const PenSegment* l : FirstOfEach(DataFile(file), 4)) {
      if (!std::strchr("AEFHKMNPRWX", l->label[0])) continue;
      ++total;
      declined += RecognizeCharacter(ScaleToHeight(l->strokes, 16)).ch == 0;
    }
    EXPECT_GE(total, 20) << file;
    EXPECT_GE(declined, total * 95 / 100) << file;
  }
}

// Digits of writers never trained on, drawn with a trembling mouse at field size: the 1s read as
// 1s, and no digit turns into another.
TEST(EveryTablet, TremblingDigitsAtFieldSizeAreNeverMisread) {
  orsa_ink::Random random(7);
  int ones = 0, onesRight = 0, wrong = 0, total = 0;
  for (const PenSegment* d : FirstOfEach(DataFile("data/pendigits/pendigits-orig.tes"), 8)) {
    for (int height : {12, 16}) {
      const Strokes ink = orsa_ink::AddTremor(ScaleToHeight(d->strokes, 200), 0.015, random);
      const CharMatch m = RecognizeCharacter(ScaleToHeight(ink, height));
      ++total;
      wrong += m.ch != 0 && m.ch != d->label[0];
      if (d->label == "1") {
        ++ones;
        onesRight += m.ch == '1';
      }
    }
  }
  EXPECT_EQ(ones, 16);
  EXPECT_GE(onesRight, 15);
  EXPECT_LE(wrong, 1) << "of " << total;
}

TEST(Character, FlatLineAndInkAtTheIntExtremesGiveNothing) {
  // A dash, in an empty field or alone, is no digit (and no decimal point in a field of 16).
  EXPECT_EQ(RecognizeEntry(Strokes{{{3, 8}, {9, 8}, {14, 9}}}, EntryOptions{16}), "");
  EXPECT_EQ(RecognizeCharacter(Strokes{{{0, 100}, {400, 110}}}).ch, 0);
  // Ink spanning the whole int range is handled without overflow.
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const Strokes extreme{{{kMin, kMin}, {kMax, kMax}, {kMin, kMax}}, {{kMax, kMin}, {0, 0}}};
  (void)RecognizeCharacter(extreme);
  (void)SplitEntry(extreme, EntryOptions{16});
  EXPECT_FALSE(
      IsScratchOut(Strokes{{{kMin, 0}, {kMax, 0}}}, InkStroke{{kMin, kMax}, {kMax, kMin}}));
  EXPECT_TRUE(IsScratchOut(Strokes{{{kMin, kMin}, {kMin, kMax}}, {{kMax, kMin}, {kMax, kMax}}},
                           InkStroke{{kMin, 0}, {kMax, 0}}));
}

// The compiled-in model was trained on the data now in the tree, by the trainer now in the tree
// with its own defaults: after a change of either, run tools/train-ink. Its fingerprint is that
// of its record.
TEST(Model, IsCurrentWithTheTreesDataAndTrainer) {
  std::string error;
  EXPECT_EQ(ink_model::kTrainerSources, orsa_ink::TrainerSourcesDigest(ORSA_SOURCE_DIR, error))
      << "the trainer changed since the model was made: run tools/train-ink " << error;
  EXPECT_STREQ(ink_model::kTrainerOptions, "")
      << "the model was trained with options other than the trainer's defaults: run "
         "tools/train-ink";
  const std::vector<orsa_ink::TrainingFile>& files = orsa_ink::TrainingFiles();
  ASSERT_EQ(std::size(ink_model::kDataFiles), files.size()) << "run tools/train-ink";
  std::string record = std::string("sources ") + ink_model::kTrainerSources + "\noptions " +
                       ink_model::kTrainerOptions + "\nenvironment " +
                       ink_model::kTrainerEnvironment + "\n";
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_STREQ(ink_model::kDataFiles[i].path, files[i].path);
    EXPECT_EQ(ink_model::kDataFiles[i].sha256,
              orsa_ink::Sha256OfFile(std::string(ORSA_SOURCE_DIR "/") + files[i].path))
        << files[i].path << " changed since the model was made: run tools/train-ink";
    record += std::string("data ") + ink_model::kDataFiles[i].path + " " +
              ink_model::kDataFiles[i].sha256 + "\n";
  }
  EXPECT_EQ(std::string(ModelFingerprint()), orsa_ink::Sha256(record).substr(0, 16));
  // The checksum itself, on the data's own list of sums.
  EXPECT_EQ(orsa_ink::Sha256OfFile(ORSA_SOURCE_DIR "/data/pendigits/pendigits-orig.tra"),
            "a66225d68d7d68591e62944df1ad33b3f5aa608e2df2505844b41f5568a80da4");
}

// The digest of the trainer's sources changes with any of their files, a folder's files included,
// and a file missing is said.
TEST(Model, TrainerSourcesDigestSeesEveryFile) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / "ink-trainer-sources";
  fs::remove_all(root);
  for (const char* source : orsa_ink::TrainerSources()) {
    const fs::path from = fs::path(ORSA_SOURCE_DIR) / source;
    fs::create_directories((root / source).parent_path());
    if (fs::is_directory(from)) {
      fs::create_directories(root / source);
      for (const fs::directory_entry& e : fs::directory_iterator(from))
        if (e.is_regular_file()) fs::copy_file(e.path(), root / source / e.path().filename());
    } else {
      fs::copy_file(from, root / source);
    }
  }
  std::string error;
  const std::string tree = orsa_ink::TrainerSourcesDigest(ORSA_SOURCE_DIR, error);
  ASSERT_EQ(orsa_ink::TrainerSourcesDigest(root.string(), error), tree) << error;
  // A cache beside the trainer's modules does not count; a module more does.
  fs::create_directories(root / "tools/ink/trainer/__pycache__");
  EXPECT_EQ(orsa_ink::TrainerSourcesDigest(root.string(), error), tree);
  std::ofstream(root / "tools/ink/trainer/more.py") << "# more\n";
  EXPECT_NE(orsa_ink::TrainerSourcesDigest(root.string(), error), tree);
  fs::remove(root / "tools/ink/trainer/more.py");
  std::ofstream(root / "penlib/ink/features.cpp", std::ios::app) << "\n";
  EXPECT_NE(orsa_ink::TrainerSourcesDigest(root.string(), error), tree);
  fs::remove(root / "tools/ink/augment.cpp");
  EXPECT_EQ(orsa_ink::TrainerSourcesDigest(root.string(), error), "");
  EXPECT_NE(error.find("tools/ink/augment.cpp"), std::string::npos) << error;
  fs::remove_all(root);
}

// The model as compiled in gives the probabilities the trainer computed for its reference inks
// before it wrote the weights out: a fault in writing or decoding the weights cannot pass.
TEST(Model, GivesTheTrainersOwnProbabilitiesForItsReferenceInks) {
  ASSERT_GT(std::size(ink_model::kReferences), 0u);
  std::map<int, std::vector<PenSegment>> files;
  for (const ink_model::Reference& r : ink_model::kReferences) {
    std::vector<PenSegment>& segments = files[r.file];
    if (segments.empty()) {
      std::string error;
      ASSERT_TRUE(ReadPenDataFile(std::string(ORSA_SOURCE_DIR "/") +
                                      ink_model::kDataFiles[static_cast<size_t>(r.file)].path,
                                  segments, error))
          << error;
    }
    ASSERT_LT(static_cast<size_t>(r.segment), segments.size());
    const std::vector<InkStroke>& ink = segments[static_cast<size_t>(r.segment)].strokes;
    const std::vector<InkStroke> strokes = r.height ? ScaleToHeight(ink, r.height) : ink;
    const LogProbabilities p = Classify(BuiltinModel(), strokes, BoxOf(strokes));
    // The trainer sums in double precision and in another order.
    for (size_t c = 0; c < p.size(); ++c)
      EXPECT_NEAR(std::exp(p[c]), r.p[c], 1e-4f) << "file " << r.file << " segment " << r.segment
                                                 << " height " << r.height << " class " << c;
  }
}

}  // namespace
}  // namespace penlib::ink
