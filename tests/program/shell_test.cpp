// Page switching, the event loop and the dispatch of control selections.
#include "app/shell.h"

#include <string>
#include <vector>

#include "app/startup.h"
#include "calculator/calculator.h"
#include "notices/notices.h"
#include "order/catalogue.h"
#include "tests/program/program_fixture.h"

using testing_support::DrawnText;

namespace {

// No form of the fixture has this handle; they start at 10.
constexpr uint16_t kNone = 0;

struct ShellTest : ProgramTest {
  void Dispatch(uint16_t type, uint16_t word) {
    EventRecord event{};
    event.eType = type;
    event.eData = word;
    DispatchEvent(&event);
  }
  // The index in the call record of the first call of op, or -1.
  int IndexOf(Op op, uint16_t firstWord) const {
    const auto& calls = tablet.lib->calls;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].op == op && calls[i].Word(0) == firstWord) return static_cast<int>(i);
    }
    return -1;
  }
  // The index in the call record of the last call of op, or -1.
  int LastIndexOf(Op op) const {
    const auto& calls = tablet.lib->calls;
    for (size_t i = calls.size(); i > 0; --i) {
      if (calls[i - 1].op == op) return static_cast<int>(i - 1);
    }
    return -1;
  }
  // Ticks every box of the menu's pages.
  void TickEveryBox() {
    for (const MenuItem* item = menuCatalogue; item->form != nullptr; ++item) {
      tablet.Tick(*item->form, item->controlId);
    }
  }
  // Every box that was ticked reads 0.
  void ExpectEveryBoxClear() const {
    ASSERT_FALSE(tablet.controlValues.empty());
    for (const auto& [box, value] : tablet.controlValues) {
      EXPECT_EQ(value, 0) << "form " << box.first << ", box " << box.second;
    }
  }
};

TEST_F(ShellTest, FirstPageDisablesNothingAndResetsTheOrder) {
  TickEveryBox();
  ShowForm(kIntro);
  std::vector<Op> ops = Ops();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(std::vector<Op>(ops.begin(), ops.begin() + 3),
            (std::vector<Op>{Op::FrmDrawForm, Op::FrmSetActiveForm, Op::WinEnableWindow}));
  EXPECT_EQ(currentForm, kIntro);
  ExpectEveryBoxClear();
  // Shown again: still nothing disabled, the order reset once more.
  TickEveryBox();
  ShowForm(kIntro);
  EXPECT_TRUE(tablet.lib->CallsOf(Op::WinDisableWindow).empty());
  ExpectEveryBoxClear();
}

TEST_F(ShellTest, AnotherPageDisablesTheOldOneAndIsActiveOnlyAfterItsTexts) {
  ShowForm(kIntro);
  tablet.Tick(kExtras, 0x803F);
  tablet.ClearRecords();
  const void* fontFound = tablet.currentFont;
  ShowForm(kNutrition);
  const auto& calls = tablet.lib->calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().op, Op::WinDisableWindow);
  EXPECT_EQ(calls.front().Word(0), kIntro);
  int read = IndexOf(Op::FrmGetControlValue, kBeef), draw = IndexOf(Op::FrmDrawForm, kNutrition),
      text = LastIndexOf(Op::WinDrawChars), active = IndexOf(Op::FrmSetActiveForm, kNutrition);
  EXPECT_LT(read, draw);
  EXPECT_LT(draw, text);
  EXPECT_LT(text, active);
  EXPECT_EQ(tablet.currentFont, fontFound);  // the overlay gives back the font it found
  EXPECT_EQ(IndexOf(Op::WinEnableWindow, kNutrition), active + 1);
  EXPECT_EQ(tablet.drawn.at(3), At("Coffee", 280, 160));
  EXPECT_EQ(currentForm, kNutrition);
}

TEST_F(ShellTest, PreviousContinueAndTheCategoryAreas) {
  struct Case {
    FormHandle page;
    uint16_t id;
    uint16_t shows;  // kNone: nothing happens
    bool inkingOff;
  };
  // The three menu pages lie side by side between the entree page and the extras: each leads back
  // to the one and on to the other, and the extras lead back to the entree page, not to the menu
  // visited. Going back stops at the introduction, while going on from the final page returns to
  // it. The category areas count on the entree page only.
  const Case cases[] = {
      {kIntro, 1001, kNone, false},          {kInstructions, 1001, kIntro, false},
      {kEntree, 1001, kInstructions, false}, {kBeef, 1001, kEntree, false},
      {kChicken, 1001, kEntree, false},      {kSeafood, 1001, kEntree, false},
      {kExtras, 1001, kEntree, false},       {kNutrition, 1001, kExtras, false},
      {kCheck, 1001, kNutrition, true},      {kClosing, 1001, kCheck, false},
      {kFinal, 1001, kClosing, false},       {kIntro, 1002, kInstructions, false},
      {kInstructions, 1002, kEntree, false}, {kEntree, 1002, kExtras, false},
      {kBeef, 1002, kExtras, false},         {kChicken, 1002, kExtras, false},
      {kSeafood, 1002, kExtras, false},      {kExtras, 1002, kNutrition, false},
      {kNutrition, 1002, kCheck, false},     {kCheck, 1002, kClosing, true},
      {kClosing, 1002, kFinal, false},       {kFinal, 1002, kIntro, false},
      {kEntree, 0x8026, kBeef, false},       {kEntree, 0x8024, kChicken, false},
      {kEntree, 0x8025, kSeafood, false},    {kExtras, 0x8026, kNone, false},
      {kBeef, 0x8024, kNone, false},         {kIntro, 0x8025, kNone, false},
  };
  for (const Case& c : cases) {
    OnPage(c.page);
    tablet.ClearRecords();
    Dispatch(9, c.id);
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " id " << c.id);
    EXPECT_EQ(tablet.lib->CallsOf(Op::FrmHandleEvent).size(), 1u);  // the form saw the event first
    if (c.shows == kNone) {
      EXPECT_TRUE(PagesDrawn().empty());
      EXPECT_TRUE(tablet.lib->CallsOf(Op::FrmSetControlValue).empty());
      EXPECT_EQ(currentForm, c.page);
    } else {
      EXPECT_EQ(PagesDrawn(), std::vector<uint16_t>{c.shows});
      EXPECT_EQ(currentForm, c.shows);
    }
    int inking = IndexOf(Op::PenSetInking, 0);
    if (c.inkingOff) {
      EXPECT_GE(inking, 0);
      // Inking has to be off before the check's window is disabled.
      EXPECT_LT(inking, IndexOf(Op::WinDisableWindow, c.page));
    } else {
      EXPECT_EQ(inking, -1);
    }
  }
}

TEST_F(ShellTest, ACategoryIsShownFirstThenTheOtherTwoAreUnticked) {
  struct Case {
    uint16_t id;
    FormHandle first, second;
  };
  // The two categories not chosen are unticked in a circle of beef, chicken, seafood, starting
  // after the chosen one: chicken (0x8024) clears seafood, then beef. Each has four dishes, which
  // makes the eight calls.
  const Case cases[] = {
      {0x8026, kChicken, kSeafood}, {0x8024, kSeafood, kBeef}, {0x8025, kBeef, kChicken}};
  for (const Case& c : cases) {
    OnPage(kEntree);
    for (MenuItem* item = menuCatalogue; item->form != nullptr; ++item) item->selected = 1;
    tablet.ClearRecords();
    Navigate(c.id);
    auto cleared = tablet.lib->CallsOf(Op::FrmSetControlValue);
    ASSERT_EQ(cleared.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(cleared[i].Word(0), i < 4 ? c.first : c.second);
    EXPECT_LT(IndexOf(Op::FrmDrawForm, currentForm), IndexOf(Op::FrmSetControlValue, c.first));
    int cleared1 = 0;
    // The range loop also reaches the end entry, whose form pointer is null, so that one is left
    // out. All dishes were set to 1 before, so exactly eight at -1 means the chosen category and
    // the extras kept theirs.
    for (const MenuItem& item : menuCatalogue) cleared1 += item.form && item.selected == -1;
    EXPECT_EQ(cleared1, 8);
  }
}

// Window 500 is neither the current page nor the calculator, so its event is dropped without a
// word. With the calculator active the event is only reported on the console, with handle 20 and
// the event type, and no page is turned.
TEST_F(ShellTest, EventsForAnotherWindowAreDroppedAndTheCalculatorGetsDiagnostics) {
  OnPage(kNutrition);
  tablet.activeWindow = 500;
  Dispatch(9, 1002);
  EXPECT_TRUE(tablet.lib->CallsOf(Op::FrmHandleEvent).empty());
  EXPECT_EQ(currentForm, kNutrition);

  tablet.activeWindow = kCalc;
  Dispatch(9, 1002);
  Dispatch(3, 0);
  EXPECT_TRUE(tablet.lib->CallsOf(Op::FrmHandleEvent).empty());
  EXPECT_EQ(tablet.console.output,
            "The form at form==calcForm is:20\n\tpEvent->eType = 9\n"
            "The form at form==calcForm is:20\n\tpEvent->eType = 3\n");
}

// The selection of 10000 ends the loop, but only after the form has handled it, which gives two
// form calls for two events.
TEST_F(ShellTest, TheLoopEndsAfterQuitHasBeenGivenToTheForm) {
  OnPage(kFinal);
  tablet.lib->events.push_back({3, 0});
  tablet.Select(10000);
  RunEventLoop();
  EXPECT_EQ(tablet.lib->CallsOf(Op::EvtGetEvent).size(), 2u);
  EXPECT_EQ(tablet.lib->CallsOf(Op::FrmHandleEvent).size(), 2u);
  EXPECT_TRUE(PagesDrawn().empty());
}

TEST_F(ShellTest, TheControlThatClosedTheCalculatorIsCarriedOut) {
  struct Case {
    uint16_t leaveId;
    uint16_t shows;
    bool notice;
  };
  // 111 merely closes the calculator. 1002 and 1001 also turn the page as they would on the
  // nutrition page itself, and 1000 opens that page's notice, which then waits for a selection of
  // its own.
  const Case cases[] = {
      {111, kNone, false},
      {1002, kCheck, false},
      {1001, kExtras, false},
      {1000, kNone, true},
  };
  for (const Case& c : cases) {
    OnPage(kNutrition);
    tablet.ClearRecords();
    tablet.Select(105);
    tablet.Select(c.leaveId);
    if (c.notice) tablet.Select(1);  // the notice's own CONTINUE
    Dispatch(9, 0x802B);
    SCOPED_TRACE(c.leaveId);
    EXPECT_EQ(calcLeaveId, c.leaveId);
    EXPECT_EQ(PagesDrawn(),
              c.shows == kNone ? std::vector<uint16_t>{} : std::vector<uint16_t>{c.shows});
    // The nutrition page is the draw window again once the screen is back.
    int restored = IndexOf(Op::WinRestoreBits, 0x77);
    ASSERT_GE(restored, 0);
    // The draw window must be set back directly after the screen is restored, before the leaving
    // control is carried out, so that what follows is drawn on the page and not in the calculator.
    EXPECT_EQ(tablet.lib->calls.at(restored + 1).op, Op::WinSetDrawWindow);
    EXPECT_EQ(tablet.lib->calls.at(restored + 1).Word(0), kNutrition);
    auto windows = tablet.lib->CallsOf(Op::WinCreateWindow);
    EXPECT_EQ(windows.size(), c.notice ? 1u : 0u);
    if (c.notice) {
      EXPECT_EQ(tablet.drawn.at(2), At(nutritionNotice[2], 10, 48));
      EXPECT_EQ(tablet.activeWindow, kNutrition);
    }
  }
}

TEST_F(ShellTest, HandModeMessagesAndOrientation) {
  struct Case {
    uint8_t orientation;
    uint16_t id;
    int16_t charWidth;
    bool switches;
    const char* message;
  };
  const Case cases[] = {
      {2, 0x8020, 8, false, "You are already in left-hand mode, press CONTINUE to proceed"},
      {0, 0x8020, 8, true, "You are in left-hand mode, press CONTINUE to proceed"},
      {1, 0x8020, 8, true, "You are in left-hand mode, press CONTINUE to proceed"},
      {2, 0x8021, 8, true, "You are in right-hand mode, press CONTINUE to proceed"},
      {0, 0x8021, 9, false, "You are already in right-hand mode, press CONTINUE to proceed"},
      {2, 0x8021, 9, true, "You are in right-hand mode, press CONTINUE to proceed"},
  };
  const std::string blanks(54, ' ');
  for (const Case& c : cases) {
    OnPage(kIntro);
    tablet.controlValues.clear();
    tablet.Tick(kBeef, 0x800D);  // Boeuf Bourgignon
    tablet.orientation = tablet.penOrientation = c.orientation;
    tablet.charWidth = c.charWidth;
    tablet.ClearRecords();
    Dispatch(9, c.id);
    SCOPED_TRACE(c.message);
    int blankX = c.charWidth == 9 ? 31 : 28, messageX = c.charWidth == 9 ? 22 : 20;
    const std::vector<DrawnText> expected = {At(blanks, blankX, 320), At(blanks, blankX, 336),
                                             At(c.message, messageX, 320)};
    EXPECT_EQ(tablet.drawn, expected);
    uint8_t wanted = c.id == 0x8020 ? 2 : 0;
    EXPECT_EQ(tablet.orientation, c.switches ? wanted : c.orientation);
    EXPECT_EQ(tablet.penOrientation, tablet.orientation);
    EXPECT_EQ(tablet.lib->CallsOf(Op::WinSetOrientation).size(), c.switches ? 1u : 0u);
    EXPECT_EQ(PagesDrawn(), c.switches ? std::vector<uint16_t>{kIntro} : std::vector<uint16_t>{});
    // A switch shows the first page again, which resets the order.
    EXPECT_EQ((tablet.controlValues[{kBeef, 0x800D}]), c.switches ? 0 : 1);
    EXPECT_EQ(tablet.currentFont, demoFont);
  }
}

// Only the entree's price is set, and the subtotal still holds 0 from SetUp, so the total must be
// built from the prices of the courses: 10.00 + 0.60 tax + 2.00 tip = 12.60. Entries 0 and 2 are
// the blanks drawn before each amount.
TEST_F(ShellTest, GrandTotalRecomputesTheCheck) {
  OnPage(kCheck);
  tablet.fieldTexts[{kCheck, 0x8045}] = "20";
  entreePrice = 1000;
  Dispatch(9, 0x8046);
  EXPECT_EQ(tablet.drawn.at(1), At("2.00", 448, 208));
  EXPECT_EQ(tablet.drawn.at(3), At("12.60", 440, 240));
}

// Pages whose forms could not be created are passed over the way the visitor was going; where
// the way ends, or leads back to the page shown, the page stays.
TEST_F(ShellTest, AMoveToAPageThatWasNotCreatedGoesOnToTheNextThatWas) {
  struct Case {
    std::vector<FormHandle*> missing;
    FormHandle page;
    uint16_t id;
    uint16_t shows;  // kNone: the page stays
  };
  // With closing and final pages both gone, going on from the check leads round to the
  // introduction. A category without its form is not replaced by another one. In the last case the
  // three menu pages still exist, but the way from page to page does not pass through them, so the
  // search comes back to the check and stops.
  const Case cases[] = {
      {{&closingForm}, kCheck, 1002, kFinal},
      {{&closingForm}, kFinal, 1001, kCheck},
      {{&closingForm, &finalForm}, kCheck, 1002, kIntro},
      {{&entreeForm}, kInstructions, 1002, kExtras},
      {{&entreeForm}, kBeef, 1001, kInstructions},
      {{&introForm}, kFinal, 1002, kInstructions},
      {{&introForm}, kInstructions, 1001, kNone},  // nothing before the introduction
      {{&beefForm}, kEntree, 0x8026, kNone},
      {{&introForm, &instructionsForm, &entreeForm, &extrasForm, &nutritionForm, &closingForm,
        &finalForm},
       kCheck,
       1002,
       kNone},  // round to the check itself
  };
  for (const Case& c : cases) {
    // Brings back the handles that the case before set to kNoForm.
    SetUp();
    for (FormHandle* form : c.missing) *form = kNoForm;
    OnPage(c.page);
    for (MenuItem* item = menuCatalogue; item->form != nullptr; ++item) item->selected = 1;
    tablet.ClearRecords();
    Dispatch(9, c.id);
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " id " << c.id);
    // Exactly these two calls mean that the page was not disabled, no tick was cleared and the
    // order was not reset.
    if (c.shows == kNone) {
      // The form's own handling only.
      EXPECT_EQ(Ops(), (std::vector<Op>{Op::WinGetActiveWindow, Op::FrmHandleEvent}));
      EXPECT_EQ(currentForm, c.page);
    } else {
      EXPECT_EQ(PagesDrawn(), std::vector<uint16_t>{c.shows});
      EXPECT_EQ(currentForm, c.shows);
    }
    // The check's inking goes off only when the check is really left.
    EXPECT_EQ(tablet.lib->CallsOf(Op::PenSetInking).empty(), c.page != kCheck || c.shows == kNone);
  }
}

TEST_F(ShellTest, WithoutItsFormTheCalculatorDoesNotOpen) {
  calcForm = kNoForm;
  OnPage(kNutrition);
  tablet.ClearRecords();
  Dispatch(9, 0x802B);
  // The form saw the event; nothing else was called and no event was waited for.
  EXPECT_EQ(Ops(), (std::vector<Op>{Op::WinGetActiveWindow, Op::FrmHandleEvent}));
  EXPECT_EQ(currentForm, kNutrition);
}

// The pages are tried in the order of the tour, so without the first two the entree page opens.
// With all eleven pages gone the result is false and the library is not called at all, although
// the calculator's form still exists: it does not count as a page.
TEST_F(ShellTest, TheFirstPageIsTheFirstThatWasCreated) {
  EXPECT_TRUE(ShowFirstPage());
  EXPECT_EQ(PagesDrawn(), std::vector<uint16_t>{kIntro});

  SetUp();
  introForm = instructionsForm = kNoForm;
  tablet.ClearRecords();
  EXPECT_TRUE(ShowFirstPage());
  EXPECT_EQ(PagesDrawn(), std::vector<uint16_t>{kEntree});

  SetUp();
  for (FormHandle* form :
       {&introForm, &instructionsForm, &entreeForm, &chickenForm, &seafoodForm, &beefForm,
        &extrasForm, &nutritionForm, &checkForm, &closingForm, &finalForm}) {
    *form = kNoForm;
  }
  tablet.ClearRecords();
  EXPECT_FALSE(ShowFirstPage());
  EXPECT_TRUE(tablet.lib->calls.empty());
  EXPECT_EQ(currentForm, kNoForm);
}

}  // namespace
