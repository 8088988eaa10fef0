// The pop-up calculator: key sequences and what the display field shows, opening and closing.
#include "calculator/calculator.h"

#include <string>

#include "tests/program/program_fixture.h"

namespace {

// Wiping the display writes 17 spaces, not an empty string.
const std::string kBlank(17, ' ');

// Gives the control id for a key character. Digits map to 100 to 109, so '7' is 107; any character
// without a case of its own is taken for a digit, so key strings must hold nothing else.
uint16_t KeyOf(char c) {
  switch (c) {
    case '*':
      return 112;
    case '.':
      return 113;
    case '=':
      return 114;
    case '+':
      return 115;
    case '-':
      return 116;
    case '/':
      return 117;
    case 'C':
      return 110;
    default:
      return static_cast<uint16_t>(100 + (c - '0'));
  }
}

struct CalculatorTest : ProgramTest {
  // The calculator as just opened: a new calculation, an empty display.
  void Open() {
    // Sets the calculator's shared state directly, without RunCalculator, so key sequences can be
    // tested without events or a page.
    expectFirstOperand = 1;
    ClearDisplay();
  }
  void Press(const std::string& keys) {
    for (char c : keys) TranslateCalcKey(KeyOf(c));
  }
};

TEST_F(CalculatorTest, SequencesShowTheirResults) {
  const std::string sixteenNines(16, '9');
  std::string overflow = sixteenNines;
  // The first factor and twenty more make 21 factors of nearly 1e16, about 1e336, while a double
  // ends near 1.8e308. Multiplying that infinity by 0 gives a NaN, hence the separate "Error"
  // case.
  for (int i = 0; i < 20; ++i) overflow += "*" + sixteenNines;
  struct Case {
    std::string keys;
    std::string display;
  };
  // In "2+3=4+1=" the 4 is dropped, so 5 + 1 gives 6. In "1.2.3+1=" the operand is read up to the
  // second point, so 1.2 + 1 gives 2.2. With 19 digits, the 18th cuts the entry to 16 characters
  // and the 19th is then appended, which leaves 17.
  const Case cases[] = {
      {"12+3=", "15"},
      {"2+3*", "5"},  // no precedence: the running result at each operator
      {"2+3*4=", "20"},
      {"7/0=", "0"},
      {"9-12=", "-3"},
      {"2+3=", "5"},
      {"2+3=4+", "5"},  // after '=' a number typed is not used
      {"2+3=4+1=", "6"},
      {"5**", "0"},  // the second operator reads the empty display as 0
      {"5//", "0"},
      {"1/3=", "0.3333333333"},
      {"123456789*1000=", "1.23456789e+11"},
      {"1/100000=", "1e-05"},
      {"1.2.3+1=", "2.2"},
      {"12", "12"},
      {"123456789012345678", "1234567890123456"},  // the 18th character cuts the entry to 16
      {"1234567890123456789", "12345678901234569"},
      {"5+5C2*3=", "6"},  // clear starts a new calculation
      // Beyond the range of a double: words, not "inf" or "nan".
      {overflow + "=", "Overflow"},
      {overflow + "*0=", "Error"},
  };
  for (const Case& c : cases) {
    // The running result and the display outlive a case, so each one has to start afresh.
    Open();
    Press(c.keys);
    EXPECT_EQ(Display(), c.display) << c.keys;
  }
}

TEST_F(CalculatorTest, EqualsRightAfterOpeningOrClearChangesNothing) {
  Open();
  size_t before = tablet.fieldSets.size();
  Press("=");
  // Counting writes shows that the field is not even rewritten with the same text.
  EXPECT_EQ(tablet.fieldSets.size(), before);
  Press("7C");
  before = tablet.fieldSets.size();
  Press("=");
  EXPECT_EQ(tablet.fieldSets.size(), before);
  EXPECT_EQ(Display(), kBlank);
}

TEST_F(CalculatorTest, EveryChangeWipesTheDisplayFirst) {
  Open();
  // Drops the records made by Open, so the counts and call positions below belong to the one key
  // press.
  tablet.ClearRecords();
  Press("4");
  ASSERT_EQ(tablet.fieldSets.size(), 2u);
  EXPECT_EQ(tablet.fieldSets[0].text, kBlank);
  EXPECT_EQ(tablet.fieldSets[1].text, "4");
  const std::vector<Op> ops = {Op::FrmGetFieldIndex, Op::FrmSetObjectData, Op::FrmDrawForm,
                               Op::FrmSetObjectData, Op::FrmDrawForm};
  EXPECT_EQ(Ops(), ops);
  EXPECT_EQ(tablet.lib->calls[2].Word(2), 0);  // FrmDrawForm(calcForm, 1, 0)
}

TEST_F(CalculatorTest, OpeningSavesTheScreenAndClosingPutsItBack) {
  OnPage(kNutrition);
  tablet.Select(111);
  RunCalculator();
  EXPECT_EQ(calcLeaveId, 111);
  EXPECT_EQ(tablet.activeWindow, kNutrition);
  const std::vector<Op> head = {
      Op::WinGetWindowBounds, Op::WinGetDisplayWindow, Op::WinSetDrawWindow, Op::WinSaveBits,
      Op::FrmDrawForm,        Op::FrmSetActiveForm,    Op::PenSetInking};
  std::vector<Op> ops = Ops();
  // Guards the iterator arithmetic below, which needs at least seven calls at the front and five
  // at the end.
  ASSERT_GT(ops.size(), head.size());
  EXPECT_EQ(std::vector<Op>(ops.begin(), ops.begin() + 7), head);
  const std::vector<Op> tail = {Op::FrmEraseForm, Op::PenSetInking, Op::WinGetDisplayWindow,
                                Op::WinSetDrawWindow, Op::WinRestoreBits};
  EXPECT_EQ(std::vector<Op>(ops.end() - 5, ops.end()), tail);
  auto save = tablet.lib->CallsOf(Op::WinSaveBits).at(0);
  const Rect* r = static_cast<const Rect*>(save.Pointer(0));
  EXPECT_EQ(r->left, 375);
  EXPECT_EQ(r->top, 119);
  auto restore = tablet.lib->CallsOf(Op::WinRestoreBits).at(0);
  EXPECT_EQ(restore.Word(0), 0x77);
  // The saved bits go back to the same corner, (375, 119), that was passed when saving.
  EXPECT_EQ(restore.Word(1), 375);
  EXPECT_EQ(restore.Word(2), 119);
  EXPECT_EQ(tablet.lib->CallsOf(Op::FrmEraseForm).at(0).Word(0), kCalc);
  EXPECT_EQ(tablet.inking, 0);
}

TEST_F(CalculatorTest, ReopeningShowsAnEmptyDisplayAndStartsANewCalculation) {
  OnPage(kNutrition);
  // The first run leaves a finished result of 5. If the second run carried it on, the 4 would be
  // dropped as a number typed after '=' and the display would show 5 * 2 = 10 instead of 8.
  for (char c : std::string("2+3=")) tablet.Select(KeyOf(c));
  tablet.Select(111);
  RunCalculator();
  EXPECT_EQ(Display(), "5");
  tablet.ClearRecords();
  for (char c : std::string("4*2=")) tablet.Select(KeyOf(c));
  tablet.Select(1002);
  RunCalculator();
  ASSERT_FALSE(tablet.fieldSets.empty());
  EXPECT_EQ(tablet.fieldSets.front().text, kBlank);
  EXPECT_EQ(Display(), "8");
  EXPECT_EQ(calcLeaveId, 1002);
}

}  // namespace
