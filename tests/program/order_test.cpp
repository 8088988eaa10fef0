// The order read back from the check boxes, the nutrition page and the check.
#include <string>
#include <vector>

#include "app/startup.h"
#include "order/catalogue.h"
#include "order/check.h"
#include "order/nutrition.h"
#include "tests/program/program_fixture.h"

using testing_support::DrawnText;

namespace {

struct Tick {
  FormHandle form;
  uint16_t id;
};

// Order adds ticks to those already set, so a loop over cases must clear controlValues first. The
// tip text is replaced at each call, by an empty one if none is given. Nothing is computed until
// BuildOrderSummary or ShowForm runs.
struct OrderTest : ProgramTest {
  void Order(const std::vector<Tick>& ticks, const std::string& tipText = "") {
    for (const Tick& t : ticks) tablet.Tick(t.form, t.id);
    tablet.fieldTexts[{kCheck, 0x8045}] = tipText;
  }
};

// Boeuf Bourgignon, French Onion, Caesar Salad, Cheesecake, Wine.
const std::vector<Tick> kBeefDinner = {
    {kBeef, 0x800D}, {kExtras, 0x8034}, {kExtras, 0x8031}, {kExtras, 0x803A}, {kExtras, 0x803C}};
// Grilled Swordfish with the same extras: the dearest order, 25.00.
const std::vector<Tick> kSwordfishDinner = {
    {kSeafood, 0x801A}, {kExtras, 0x8034}, {kExtras, 0x8031}, {kExtras, 0x803A}, {kExtras, 0x803C}};

TEST_F(OrderTest, FirstTickedDishOfACourseInCatalogueOrder) {
  struct Case {
    std::vector<Tick> ticks;
    int16_t kind;
    std::string entree, soup, beverage;
    uint32_t entreeCents, soupCents;
  };
  // The kind is 0 for beef, 1 for chicken, 2 for seafood and -1 without an entree. The place in
  // the catalogue decides, not the id or the order of ticking: with 0x8034 (French Onion) and
  // 0x8035 both ticked, Beef Barley at 2.50 is taken.
  const Case cases[] = {
      {{}, -1, "", "", "", 0, 0},
      {{{kExtras, 0x8035}, {kExtras, 0x8034}}, -1, "", "Beef Barley", "", 0, 250},
      // The top box of the chicken page is last in the catalogue.
      {{{kChicken, 0x8013}, {kChicken, 0x8015}}, 1, "Chicken Cacciatore", "", "", 975, 0},
      {{{kChicken, 0x8016}}, 1, "Enchildas de Pollo con Mole", "", "", 750, 0},
      // Beef goes before chicken, chicken before seafood.
      {{{kSeafood, 0x8019}, {kChicken, 0x8014}}, 1, "Cajun Fried Chicken", "", "", 825, 0},
      {{{kSeafood, 0x8019}, {kBeef, 0x8010}}, 0, "Veal Piccata", "", "", 1325, 0},
      {{{kExtras, 0x803F}}, -1, "", "", "Coffee", 0, 0},
  };
  for (const Case& c : cases) {
    tablet.controlValues.clear();
    Order(c.ticks);
    BuildOrderSummary();
    EXPECT_EQ(entreeKind, c.kind);
    EXPECT_EQ(std::string(entreeName), c.entree);
    EXPECT_EQ(std::string(soupName), c.soup);
    EXPECT_EQ(std::string(beverageName), c.beverage);
    EXPECT_EQ(entreePrice, c.entreeCents);
    EXPECT_EQ(soupPrice, c.soupCents);
  }
  // A check box value other than 1 is no tick.
  tablet.controlValues.clear();
  tablet.controlValues[{kBeef, 0x800D}] = 2;
  BuildOrderSummary();
  EXPECT_EQ(entreeKind, -1);
}

TEST_F(OrderTest, ResetUnticksEveryDishAndEmptiesTheThreeFields) {
  ResetOrder();
  auto sets = tablet.lib->CallsOf(Op::FrmSetControlValue);
  ASSERT_EQ(sets.size(), 28u);
  for (size_t i = 0; i < 28; ++i) {
    // The calls must follow the catalogue entry by entry. An entry holds a pointer to the form
    // variable, not the handle itself, hence the dereference.
    EXPECT_EQ(sets[i].Word(0), *menuCatalogue[i].form);
    EXPECT_EQ(sets[i].Word(1), menuCatalogue[i].controlId);
    EXPECT_EQ(sets[i].Word(2), 0);
    EXPECT_EQ(menuCatalogue[i].selected, -1);
  }
  // Checked before the loop indexes the records. The last of the three fields, 0x8045, is the one
  // the tip is typed into.
  ASSERT_EQ(tablet.fieldSets.size(), 3u);
  const uint16_t fields[] = {0x8048, 0x8047, 0x8045};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tablet.fieldSets[i].form, kCheck);
    EXPECT_EQ(tablet.fieldSets[i].index, fields[i]);
    EXPECT_EQ(tablet.fieldSets[i].text, "");
  }
}

TEST_F(OrderTest, NutritionRowsAndTheFiguresOfTheEntreeCategory) {
  struct Case {
    std::vector<Tick> ticks;
    std::vector<std::string> rows;  // soup, salad, entree, beverage, dessert
    int set;
  };
  const Case cases[] = {
      {{{kExtras, 0x8033}, {kExtras, 0x803B}}, {"Cream of Broccoli", "", "", "Beer", ""}, 3},
      {{}, {"", "", "", "", ""}, 3},
      {{{kBeef, 0x8010}, {kExtras, 0x8037}}, {"", "", "Veal Piccata", "", "Petit Four"}, 0},
      {{{kChicken, 0x8014}}, {"", "", "Cajun Fried Chicken", "", ""}, 1},
      {{{kSeafood, 0x801A}}, {"", "", "Grilled Swordfish", "", ""}, 2},
  };
  for (const Case& c : cases) {
    tablet.controlValues.clear();
    Order(c.ticks);
    BuildOrderSummary();
    tablet.ClearRecords();
    DrawNutritionOverlay();
    std::vector<DrawnText> expected;
    // A course without a dish still draws its empty name, so the rows never move up: the beverage
    // is at y = (7 + 3) * 16 = 160 whatever else was ordered. The figures depend on the entree
    // alone, and set 3 serves an order without one.
    for (int r = 0; r < 5; ++r) expected.push_back(At(c.rows[r], 35 * 8, (7 + r) * 16));
    for (int r = 0; r < 7; ++r)
      expected.push_back(At(nutritionSets[c.set][r], 40 * 8, (13 + r) * 16));
    EXPECT_EQ(tablet.drawn, expected);
    EXPECT_EQ(tablet.currentFont, demoFont);
  }
  EXPECT_STREQ(nutritionSets[0][0], "2,200  ");
  EXPECT_STREQ(nutritionSets[3][6], "   10mg");
}

TEST_F(OrderTest, TheCheckOfTheWorkedExamplesAndOfTipsItCannotHold) {
  struct Case {
    std::vector<Tick> ticks;
    std::string tipText;
    std::string subtotal, tax, tip, grand;
  };
  // Tax is 6 percent, and fractions of a cent are dropped: 22.75 gives 1.365, shown as 1.36, and a
  // tip of 15 percent gives 3.4125, shown as 3.41, which makes 27.52. A tip of 3900 percent is
  // 975.00 and still fits, but the grand total of 1,001.50 needs eight places and becomes the
  // marker.
  const Case cases[] = {
      {kBeefDinner, "15", "22.75", "1.36", "3.41", "27.52"},
      {kSwordfishDinner, "20", "25.00", "1.50", "5.00", "31.50"},
      {{{kSeafood, 0x801B}}, "15", "9.50", "0.57", "1.42", "11.49"},
      {{}, "15", "0.00", "0.00", "0.00", "0.00"},
      {kBeefDinner, "", "22.75", "1.36", "0.00", "24.11"},
      // No negative tip.
      {kBeefDinner, "-15", "22.75", "1.36", "0.00", "24.11"},
      // Amounts beyond the check's seven places show a marker, never a wrapped figure.
      {kSwordfishDinner, "3900", "25.00", "1.50", "975.00", "TOO BIG"},
      {kSwordfishDinner, "9999", "25.00", "1.50", "TOO BIG", "TOO BIG"},
      {kSwordfishDinner, "99999999999", "25.00", "1.50", "TOO BIG", "TOO BIG"},
  };
  for (const Case& c : cases) {
    tablet.controlValues.clear();
    Order(c.ticks, c.tipText);
    BuildOrderSummary();
    EXPECT_EQ(std::string(subtotalText), c.subtotal) << c.tipText;
    EXPECT_EQ(std::string(taxText), c.tax) << c.tipText;
    EXPECT_EQ(std::string(tipText), c.tip) << c.tipText;
    EXPECT_EQ(std::string(grandTotalText), c.grand) << c.tipText;
  }
  // The amounts themselves never wrap around.
  EXPECT_EQ(tip, 536870911u);
  // These are the values left by the last case. Its tip text is held at 2147483647 hundredths of a
  // percent, and 2500 * 2147483647 / 10000 is 536870911 after truncation. The product needs more
  // than 32 bits, the result does not.
  EXPECT_EQ(grandTotal, 2500u + 150u + 536870911u);
}

TEST_F(OrderTest, CheckOverlayClosesUpTheOrderLinesAndEndsAmountsAtColumn60) {
  // Amounts end at x = 480, which is column 60 of 8 pixels: 448 + 4 * 8 and 440 + 5 * 8 both give
  // it. Tip and grand total are preceded by seven blanks from 424 to the same edge, which wipe a
  // longer amount drawn there before.
  Order(kBeefDinner, "15");
  OnPage(kNutrition);
  ShowForm(kCheck);
  // Soup, salad, entree, beverage, dessert from row 5; 8 x 16 cells.
  const std::vector<DrawnText> expected = {
      At("French Onion", 200, 80),
      At("3.25", 448, 80),
      At("Caesar Salad", 200, 96),
      At("2.50", 448, 96),
      At("Boeuf Bourgignon", 200, 112),
      At("12.50", 440, 112),
      At("Wine", 200, 128),
      At("2.25", 448, 128),
      At("Cheesecake", 200, 144),
      At("2.25", 448, 144),
      At("22.75", 440, 176),
      At("1.36", 448, 192),
      At("       ", 424, 208),
      At("3.41", 448, 208),
      At("       ", 424, 240),
      At("27.52", 440, 240),
      At("03/15/1990", 320, 274),
  };
  EXPECT_EQ(tablet.drawn, expected);
  EXPECT_EQ(tablet.currentFont, demoFont);
  EXPECT_EQ(currentForm, kCheck);
}

// The dessert moves up to row 6, directly below the soup, because courses without a dish take no
// row here. The subtotal keeps its place at row 11, y = 176.
TEST_F(OrderTest, ASoupAndADessertTakeRowsFiveAndSix) {
  Order({{kExtras, 0x8036}, {kExtras, 0x8038}});
  BuildOrderSummary();
  DrawCheckOverlay();
  ASSERT_GE(tablet.drawn.size(), 4u);
  EXPECT_EQ(tablet.drawn[0], At("Tomato Bisque", 200, 80));
  EXPECT_EQ(tablet.drawn[1], At("1.95", 448, 80));
  EXPECT_EQ(tablet.drawn[2], At("Gelato", 200, 96));
  EXPECT_EQ(tablet.drawn[3], At("1.50", 448, 96));
  EXPECT_EQ(tablet.drawn[4], At("3.45", 448, 176));
}

TEST_F(OrderTest, TotalRereadsTheTipAndRedrawsOnlyTipAndGrandTotal) {
  Order(kBeefDinner, "");
  BuildOrderSummary();
  // A change of ticks after the page was shown does not count until it is shown again.
  tablet.controlValues.clear();
  tablet.fieldTexts[{kCheck, 0x8045}] = "15";
  const std::vector<DrawnText> expected = {At("       ", 424, 208), At("3.41", 448, 208),
                                           At("       ", 424, 240), At("27.52", 440, 240)};
  // The second round must give the same figures as the first: the totals are worked out afresh and
  // not added to the old ones.
  for (int round = 0; round < 2; ++round) {
    tablet.ClearRecords();
    // The font starts as null and still ends as demoFont, so the closing call does not simply put
    // back what it found.
    tablet.currentFont = nullptr;
    HandleTotal();
    EXPECT_EQ(tablet.drawn, expected);
    auto fonts = tablet.lib->CallsOf(Op::FntSetFont);
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].Pointer(0), previousFont);
    EXPECT_EQ(fonts[1].Pointer(0), demoFont);
    EXPECT_TRUE(tablet.lib->CallsOf(Op::FrmGetControlValue).empty());
  }
}

}  // namespace
