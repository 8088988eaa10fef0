#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "penlib/ink/matcher.h"
#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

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
}

// ---- Recognition on real digits ----------------------------------------------------------------

// Digits of the training writers, read once.
const std::vector<PenSegment>& TrainingDigits() {
  static const std::vector<PenSegment> digits = [] {
    std::vector<PenSegment> d;
    std::string error;
    EXPECT_TRUE(ReadPenDataFile(ORSA_SOURCE_DIR "/data/pendigits/pendigits-orig.tra", d, error))
        << error;
    return d;
  }();
  return digits;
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
  Strokes field_ink;
  const int baseline = field - 2;
  int x = 2;
  for (char c : text) {
    if (c == '.') {
      field_ink.push_back({{x, baseline - 1}, {x + 1, baseline}});
      x += 4;
      continue;
    }
    const PenSegment& d = Digit(c, writer, c == '5' || c == '7' ? 2 : 0);
    int width = 0;
    for (const InkStroke& s : ScaleToHeight(d.strokes, field - 3)) {
      InkStroke& placed = field_ink.emplace_back();
      for (const InkPoint& p : s) {
        placed.push_back({x + p.x, 1 + p.y});
        width = std::max(width, p.x);
      }
    }
    x += width + 4;
  }
  return field_ink;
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
      for (int digit_height : {height - 3, height}) {
        int sevens = 0;
        for (const PenSegment& s : TrainingDigits()) {
          if (s.label != "7" || s.writer != writer || s.strokes.size() != 2) continue;
          ++sevens;
          Strokes ink = ScaleToHeight(s.strokes, digit_height);
          for (int order = 0; order < 2; ++order) {
            const std::vector<EntryChar> chars = SplitEntry(ink, EntryOptions{height});
            ASSERT_EQ(chars.size(), 1u) << "writer " << writer << ", 7 number " << s.index
                                        << ", field " << height << ", height " << digit_height;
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
      EXPECT_NEAR(m.distance, natural.distance, 0.02f) << "variant " << variant;
    }
  }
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

// The vote: the picture can overturn a split template vote but never a unanimous one, the votes
// of slanted copies join an unsure vote, and the distance checked for rejection is the least one
// found for the winning digit.
TEST(Character, VoteOfTemplatesPictureAndSlantedCopies) {
  ink::TemplateSet rule;
  rule.image_vote = rule.image_vote_small = 700;
  rule.reject_distance = 500;
  ink::Evidence split;
  split.votes[3] = 1.0;  // nearest template a 3, the next two 5s
  split.votes[5] = 1.0 / 2 + 1.0 / 3;
  split.total = 1.0 + 1.0 / 2 + 1.0 / 3;
  split.image[5] = 0.9f;
  split.image[3] = 0.1f;
  split.nearest.fill(-1);
  split.nearest[3] = 300;
  split.nearest[5] = 600;
  split.first = 300;
  split.ink_ratio = 2000;
  ink::CharMatch m = ink::Decide(rule, split);
  EXPECT_EQ(m.nearest, '5');
  EXPECT_EQ(m.ch, 0) << "the nearest 5 lies beyond the rejection distance";
  EXPECT_LT(ink::VoteMargin(rule, split), 0.3);

  ink::Evidence unanimous = split;
  unanimous.votes.fill(0.0);
  unanimous.votes[3] = unanimous.total;
  unanimous.image.fill(0.0f);
  unanimous.image[5] = 1.0f;
  EXPECT_EQ(ink::Decide(rule, unanimous).nearest, '3');

  // A slanted copy whose templates are all 5s, one of them near: the 5 is now recognised.
  ink::Evidence copy;
  copy.votes[5] = split.total;
  copy.total = split.total;
  copy.nearest.fill(-1);
  copy.nearest[5] = 400;
  copy.first = 400;
  ink::AddJitteredVotes(split, copy);
  EXPECT_DOUBLE_EQ(split.total, 2 * copy.total);
  EXPECT_EQ(split.nearest[3], 300);
  EXPECT_EQ(split.nearest[5], 400);
  m = ink::Decide(rule, split);
  EXPECT_EQ(m.ch, '5');
  EXPECT_FLOAT_EQ(m.distance, 0.4f);
}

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

}  // namespace
}  // namespace penlib::ink
