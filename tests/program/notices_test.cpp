// The notices of TELL ME MORE: which page gets which text, the window, and the states put back.
#include "notices/notices.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/program/program_fixture.h"

using testing_support::DrawnText;

namespace {

// Each test starts with draw window 33, a handle that belongs to no form, so a notice that gave
// back the page instead of the window it found would be caught.
struct NoticeTest : ProgramTest {
  void SetUp() override {
    ProgramTest::SetUp();
    tablet.drawWindow = 33;
  }
  // The left, top, width and height a RctSetRectangle call was given.
  static std::vector<int> RectArg(const testing_support::RecordedCall& c) {
    std::vector<int> r;
    for (size_t i = 1; i <= 4; ++i) r.push_back(static_cast<int16_t>(c.Word(i)));
    return r;
  }
};

// The line tables end in a null pointer. An empty string still counts as a line; a table without
// the null would be read past its end.
size_t LineCount(const char* const* lines) {
  size_t n = 0;
  while (lines[n] != nullptr) ++n;
  return n;
}

TEST_F(NoticeTest, EachPageItsTextAndKindOfWindow) {
  struct Case {
    FormHandle page;
    const char* const* lines;
    bool portrait;
    size_t count;
  };
  // The counts are written out by hand because the expected texts come from the same arrays as the
  // drawn ones: a line lost from a table would otherwise go unnoticed. The three menu pages share
  // one table.
  const Case cases[] = {
      {kIntro, introNotice, false, 4},      {kInstructions, instructionsNotice, false, 16},
      {kEntree, entreeNotice, false, 16},   {kBeef, menuPageNotice, true, 12},
      {kChicken, menuPageNotice, true, 12}, {kSeafood, menuPageNotice, true, 12},
      {kExtras, extrasNotice, false, 15},   {kNutrition, nutritionNotice, false, 10},
      {kCheck, checkNotice, false, 15},
  };
  for (const Case& c : cases) {
    OnPage(c.page);
    tablet.ClearRecords();
    tablet.Select(1);
    ShowPageNotice(c.page);
    SCOPED_TRACE(c.page);
    EXPECT_EQ(LineCount(c.lines), c.count);
    // Every line takes its row, an empty one too (drawn with length 0, so nothing shows).
    std::vector<DrawnText> expected;
    for (size_t i = 0; i < c.count; ++i) expected.push_back(At(c.lines[i], 10, 10 + 19 * int(i)));
    EXPECT_EQ(tablet.drawn, expected);

    auto rects = tablet.lib->CallsOf(Op::RctSetRectangle);
    // Fatal, since both entries are indexed below. The first rectangle is centred across the
    // second: 230 + 80 / 2 = 270 = 540 / 2, and upright 130 + 40 = 170 = 340 / 2.
    ASSERT_EQ(rects.size(), 2u);
    if (c.portrait) {
      EXPECT_EQ(RectArg(rects[0]), std::vector<int>({130, 310, 80, 25}));
      EXPECT_EQ(RectArg(rects[1]), std::vector<int>({30, 25, 340, 350}));
    } else {
      EXPECT_EQ(RectArg(rects[0]), std::vector<int>({230, 275, 80, 25}));
      EXPECT_EQ(RectArg(rects[1]), std::vector<int>({50, 50, 540, 315}));
    }
    EXPECT_EQ(tablet.lib->CallsOf(Op::WinSetOrientation).size(), c.portrait ? 2u : 0u);
  }
}

// The literals pin the wording letter for letter, spelling and leading blanks included. The test
// above compares the arrays with themselves and would accept an edited line.
TEST_F(NoticeTest, TheTextsAsWritten) {
  EXPECT_STREQ(menuPageNotice[2], "The Cafe Orsa menus is shown");
  EXPECT_STREQ(menuPageNotice[5], "the customeers read top to bot-");
  EXPECT_STREQ(entreeNotice[9], "   (better than EGA!)");
  EXPECT_STREQ(extrasNotice[4], "   a 80286");
  EXPECT_STREQ(checkNotice[14], "entry will disappear.");
  EXPECT_STREQ(instructionsNotice[15], "You will learn many important facts about Quillet.");
}

TEST_F(NoticeTest, PagesWithoutANoticeDoNothing) {
  for (FormHandle page : {kClosing, kFinal, kCalc, FormHandle{999}}) {
    ShowPageNotice(page);
    EXPECT_TRUE(tablet.lib->calls.empty()) << page;
  }
}

TEST_F(NoticeTest, PortraitNoticePutsEveryStateBack) {
  struct Case {
    uint8_t orientation;
    uint8_t inking;
  };
  for (const Case& c : {Case{2, 1}, Case{0, 0}}) {
    OnPage(kBeef);
    tablet.orientation = tablet.penOrientation = c.orientation;
    tablet.inking = c.inking;
    tablet.ClearRecords();
    tablet.Select(1);
    ShowPageNotice(kBeef);
    EXPECT_EQ(tablet.orientation, c.orientation);
    EXPECT_EQ(tablet.penOrientation, c.orientation);
    EXPECT_EQ(tablet.inking, c.inking);
    EXPECT_EQ(tablet.drawWindow, 33);
    EXPECT_EQ(tablet.activeWindow, kBeef);
    auto inking = tablet.lib->CallsOf(Op::PenSetInking);
    // Inking found on takes two calls, off while the notice is open and on again at the end. Found
    // off, it takes only the closing call, which passes the 0 that was found. So the first call
    // passes 0 in both cases, and the closing sequence below ends in PenSetInking in both.
    ASSERT_EQ(inking.size(), c.inking ? 2u : 1u);
    EXPECT_EQ(inking.front().Word(0), 0);
    // Upright while open; the screen goes back before the orientation, the window after it.
    const std::vector<Op> tail = {
        Op::WinSetDrawWindow, Op::WinRestoreBits,   Op::WinSetOrientation,  Op::PenSetOrientation,
        Op::WinDeleteWindow,  Op::WinSetDrawWindow, Op::WinSetActiveWindow, Op::PenSetInking};
    std::vector<Op> ops = Ops();
    EXPECT_EQ(std::vector<Op>(ops.end() - 8, ops.end()), tail);
    EXPECT_EQ(tablet.lib->CallsOf(Op::WinSetOrientation).front().Word(0), 1);
    EXPECT_EQ(tablet.lib->CallsOf(Op::PenSetOrientation).front().Word(0), 1);
  }
}

// All three events are offered to the button, and none reaches the form beneath. Selecting 1002
// therefore turns no page, and the loop reads on until control 1 is selected.
TEST_F(NoticeTest, OnlyItsOwnButtonClosesIt) {
  OnPage(kCheck);
  tablet.Select(1002);  // CONTINUE of the page beneath
  tablet.lib->events.push_back({3, 0});
  tablet.Select(1);
  ShowPageNotice(kCheck);
  EXPECT_EQ(tablet.lib->CallsOf(Op::EvtGetEvent).size(), 3u);
  EXPECT_EQ(tablet.lib->CallsOf(Op::CtlHandleEvent).size(), 3u);
  EXPECT_TRUE(tablet.lib->CallsOf(Op::FrmHandleEvent).empty());
  EXPECT_TRUE(PagesDrawn().empty());

  auto button = tablet.lib->CallsOf(Op::CtlNewButton).at(0);
  const std::vector<uint16_t> words = {1, 0, 1, 5, 1, 0, 0, 0};
  for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(button.Word(i + 1), words[i]) << i;
  // The text goes with its length, 8, in word 11, so exactly eight characters are read here and no
  // terminator is assumed.
  EXPECT_EQ(std::string(static_cast<const char*>(button.Pointer(10)), 8), "CONTINUE");
  EXPECT_EQ(button.Word(11), 8);
  auto window = tablet.lib->CallsOf(Op::WinCreateWindow).at(0);
  const std::vector<uint16_t> flags = {0x29, 1, 0, 0, 0, 0};
  for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(window.Word(i + 1), flags[i]);
}

// Both calls report a failure, yet the four lines are drawn and the button still closes the
// notice. The status 0xFFFE is printed as a signed 16-bit number, -2, and the two messages follow
// each other without a line break.
TEST_F(NoticeTest, FailuresAreReportedAndTheNoticeGoesOn) {
  OnPage(kIntro);
  tablet.createStatus = 0xFFFE;
  tablet.saveStatus = 5;
  tablet.Select(1);
  ShowPageNotice(kIntro);
  EXPECT_EQ(tablet.console.output, "\aerror during notice window creation:  -2error: 5");
  EXPECT_EQ(tablet.drawn.size(), 4u);
}

}  // namespace
