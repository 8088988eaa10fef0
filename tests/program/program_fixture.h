// One fixture for the program's tests: a stand-in tablet, the twelve forms under small handles,
// and every program-wide variable of the order, the check and the calculator as at start-up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/pages.h"
#include "tests/support/fake_tablet.h"

constexpr FormHandle kIntro = 10, kInstructions = 11, kEntree = 12, kChicken = 13, kSeafood = 14,
                     kBeef = 15, kExtras = 16, kNutrition = 17, kCheck = 18, kClosing = 19,
                     kCalc = 20, kFinal = 21;

struct ProgramTest : ::testing::Test {
  testing_support::FakeTablet tablet;

  void SetUp() override;
  void TearDown() override;

  // Makes a page the one shown and active without drawing it.
  void OnPage(FormHandle form);
  // The forms drawn as pages (FrmDrawForm with flags 1, 1), in order.
  std::vector<uint16_t> PagesDrawn() const;
  // The operation numbers called so far.
  std::vector<Op> Ops() const { return tablet.lib->Ops(); }
  // What the calculator's display field was last set to.
  std::string Display() const;
};

testing_support::DrawnText At(const std::string& text, int x, int y);
