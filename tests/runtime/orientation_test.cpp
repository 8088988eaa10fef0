// The orientations' mapping between screen and panel: where the corners land, and that both
// directions are inverses.
#include "penlib/ui/orientation.h"

#include <gtest/gtest.h>

#include "penlib/backend.h"

namespace {

using penlib::PanelToScreen;
using penlib::Point;
using penlib::ScreenToPanel;

TEST(Orientation, ScreenCornersLandWhereATurnedDeviceShowsThem) {
  struct Case {
    uint8_t o;
    Point screen, panel;
  };
  const Case cases[] = {
      {0, {0, 0}, {0, 0}},
      {0, {639, 399}, {639, 399}},
      // Portrait, turned a quarter clockwise: the screen's top-left is the panel's
      // bottom-left, its top-right the panel's top-left.
      {1, {0, 0}, {0, 399}},
      {1, {399, 0}, {0, 0}},
      {1, {0, 639}, {639, 399}},
      {1, {399, 639}, {639, 0}},
      {1, {10, 20}, {20, 389}},
      {2, {0, 0}, {639, 399}},
      {2, {639, 399}, {0, 0}},
      {2, {10, 20}, {629, 379}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenToPanel(c.o, c.screen), c.panel) << int(c.o);
    EXPECT_EQ(PanelToScreen(c.o, c.panel), c.screen) << int(c.o);
  }
  EXPECT_EQ(penlib::ScreenWidth(1), 400);
  EXPECT_EQ(penlib::ScreenHeight(1), 640);
  EXPECT_EQ(penlib::ScreenWidth(2), 640);
  EXPECT_FALSE(penlib::ValidOrientation(3));
}

TEST(Orientation, BothDirectionsAreInversesOverTheWholePanel) {
  for (uint8_t o = 0; o <= 2; ++o) {
    for (int y = 0; y < penlib::kPanelPixelsHigh; ++y) {
      for (int x = 0; x < penlib::kPanelPixelsWide; ++x) {
        Point s = PanelToScreen(o, {x, y});
        ASSERT_TRUE(s.x >= 0 && s.x < penlib::ScreenWidth(o) && s.y >= 0 &&
                    s.y < penlib::ScreenHeight(o));
        ASSERT_EQ(ScreenToPanel(o, s), (Point{x, y})) << int(o);
      }
    }
  }
}

}  // namespace
