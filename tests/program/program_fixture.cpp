// The fixture of the program tests: the demonstration started against the recording stand-in
// for the library, with helpers to reach a page and read what was drawn.
#include "tests/program/program_fixture.h"

#include <cstring>

#include "calculator/calculator.h"
#include "order/catalogue.h"
#include "order/check.h"

namespace {

// Only the addresses matter: the tests compare font pointers, and two separate arrays are certain
// to have different ones.
const uint8_t systemFont[4] = {};
const uint8_t demonstrationFont[4] = {};

}  // namespace

testing_support::DrawnText At(const std::string& text, int x, int y) {
  return {text, static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// Some tests call this again between cases to get back form handles they took away. The tablet is
// not replaced, so its call records stay until ClearRecords.
void ProgramTest::SetUp() {
  introForm = kIntro;
  instructionsForm = kInstructions;
  entreeForm = kEntree;
  chickenForm = kChicken;
  seafoodForm = kSeafood;
  beefForm = kBeef;
  extrasForm = kExtras;
  nutritionForm = kNutrition;
  checkForm = kCheck;
  closingForm = kClosing;
  calcForm = kCalc;
  finalForm = kFinal;
  currentForm = kNoForm;
  previousFont = systemFont;
  demoFont = demonstrationFont;
  tablet.currentFont = demoFont;

  for (MenuItem* item = menuCatalogue; item->form != nullptr; ++item) item->selected = -1;
  entreeKind = -1;
  entreeName[0] = soupName[0] = saladName[0] = dessertName[0] = beverageName[0] = '\0';
  entreePrice = soupPrice = saladPrice = dessertPrice = beveragePrice = 0;
  tipHundredths = subtotal = tax = tip = grandTotal = 0;
  // The text takes eleven bytes, ten characters and the terminator.
  std::strcpy(dateText, "03/15/1990");

  std::memset(calcEntry, 0, sizeof calcEntry);
  accumulator = operand = 0.0;
  pendingOperator = newOperator = 0;
  expectFirstOperand = 0;
  calcLeaveId = 0;

  tablet.popUpForm = kCalc;
  tablet.lib->dryForm = kCalc;
  tablet.windowBounds[kCalc] = Rect{375, 119, 174, 162};
}

void ProgramTest::TearDown() {
  // Every test hands the program all the events it waits for.
  EXPECT_EQ(tablet.lib->dryEvents, 0);
}

void ProgramTest::OnPage(FormHandle form) {
  // Both have to be set, because an event is dropped when the active window is neither the current
  // page nor the calculator.
  currentForm = form;
  tablet.activeWindow = form;
}

std::vector<uint16_t> ProgramTest::PagesDrawn() const {
  std::vector<uint16_t> pages;
  for (const auto& c : tablet.lib->CallsOf(Op::FrmDrawForm)) {
    if (c.Word(1) == 1 && c.Word(2) == 1 && c.Word(0) != kCalc) pages.push_back(c.Word(0));
  }
  return pages;
}

std::string ProgramTest::Display() const {
  // Searched from the end, so the latest text set in field 3 of the calculator wins. The fallback
  // tells a field never set from one set to an empty text.
  for (auto it = tablet.fieldSets.rbegin(); it != tablet.fieldSets.rend(); ++it) {
    if (it->form == kCalc && it->index == 3) return it->text;
  }
  return "(never set)";
}
