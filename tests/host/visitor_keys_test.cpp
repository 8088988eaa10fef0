// The visitor's keys as one table: which press is which key, what a kiosk allows, and the key
// help's lines made from the same entries.
#include "host/core/visitor_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using A = VisitorAction;
using K = VisitorKeyCode;

TEST(VisitorKeys, APressIsTheKeyWhoseChordHolds) {
  struct Case {
    K key;
    uint8_t mods;
    bool found;
    A action;
  };
  const Case cases[] = {
      {K::kF1, 0, true, A::kKeyHelp},
      {K::kPause, 0, true, A::kPauseScript},
      {K::kF8, kModCtrl, true, A::kTurnClockwise},  // other modifiers do not matter
      {K::kEnter, kModAlt, true, A::kFullscreen},
      {K::kEnter, kModAlt | kModCtrl, true, A::kFullscreen},
      {K::kEnter, 0, false, A::kFullscreen},  // Enter alone goes to the library
      {K::kQ, kModCtrl | kModAlt, true, A::kEndRun},
      {K::kQ, kModCtrl, false, A::kEndRun},
  };
  for (const Case& c : cases) {
    const VisitorKey* key = FindVisitorKey(c.key, c.mods);
    ASSERT_EQ(key != nullptr, c.found) << static_cast<int>(c.key) << " " << int{c.mods};
    if (key) {
      EXPECT_EQ(key->action, c.action);
    }
  }
}

TEST(VisitorKeys, AKioskAllowsWhatItsOptionsSayAndTheHelpShowsJustThat) {
  auto allowed = [](A action, KeyRules rules) {
    for (const VisitorKey& key : VisitorKeys()) {
      if (key.action == action) return Allowed(key, rules);
    }
    return false;
  };
  const KeyRules window{};
  const KeyRules kiosk{.kiosk = true};
  const KeyRules kioskWithKeys{
      .kiosk = true, .kioskHelp = true, .kioskViewKeys = true, .kioskQuitKeys = true};
  for (const VisitorKey& key : VisitorKeys()) EXPECT_TRUE(Allowed(key, window));
  EXPECT_FALSE(allowed(A::kKeyHelp, kiosk));
  EXPECT_FALSE(allowed(A::kTurnHalf, kiosk));
  // Visitors cannot switch a stand off: the owner's way out only where the stand allows it.
  EXPECT_FALSE(allowed(A::kEndRun, kiosk));
  EXPECT_TRUE(allowed(A::kEndRun, kioskWithKeys));
  EXPECT_TRUE(allowed(A::kTurnCounterClockwise, kioskWithKeys));
  EXPECT_FALSE(allowed(A::kFullscreen, kioskWithKeys));
  EXPECT_FALSE(allowed(A::kSnapshot, kioskWithKeys));

  const std::vector<std::string> inWindow = VisitorKeysHelp(window);
  ASSERT_EQ(inWindow.size(), 11u);
  EXPECT_EQ(inWindow[0], "Keys of the window");
  EXPECT_EQ(inWindow[3], "F6 or Pause   pause a script, or go on");
  EXPECT_EQ(inWindow[4], "F7 / F8       turn the view a quarter");  // F8 told with F7
  EXPECT_EQ(inWindow.back(), "Any key or touch closes this help.");
  EXPECT_EQ(inWindow[8], "Ctrl+Alt+Q    end the run");
  // A kiosk with its keys: no script to pause, no fullscreen, no snapshot, and the owner's way
  // out never told to visitors.
  const std::vector<std::string> inKiosk = VisitorKeysHelp(kioskWithKeys);
  const std::vector<std::string> kioskLines(inKiosk.begin() + 2, inKiosk.end() - 2);
  EXPECT_EQ(kioskLines,
            (std::vector<std::string>{
                "F1            this help", "F7 / F8       turn the view a quarter",
                "F9            turn the view half round"}));
}

}  // namespace
