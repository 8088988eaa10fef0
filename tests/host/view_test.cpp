#include "host/view.h"

#include <gtest/gtest.h>

namespace {

TEST(View, WindowPointsMapToThePanelThroughTheTurn) {
  // At scale 2 with no margin, the window's four corners and one inner point, for each turn.
  struct Case {
    int quarters;
    int wx, wy;
    int px, py;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},        {0, 1279, 799, 639, 399}, {0, 21, 41, 10, 20},  {1, 0, 0, 0, 399},
      {1, 799, 0, 0, 0},      {1, 799, 1279, 639, 0},   {1, 41, 21, 10, 379}, {2, 0, 0, 639, 399},
      {2, 1279, 799, 0, 0},   {2, 21, 41, 629, 379},    {3, 0, 0, 639, 0},    {3, 0, 1279, 0, 0},
      {3, 799, 1279, 0, 399}, {3, 41, 21, 629, 20},
  };
  for (const Case& c : cases) {
    view::Rotation r{c.quarters};
    view::Layout l{2, 0, 0};
    view::PanelPoint p = view::WindowToPanel(r, l, c.wx, c.wy);
    EXPECT_EQ(p.x, c.px) << c.quarters * 90 << "° at " << c.wx << "," << c.wy;
    EXPECT_EQ(p.y, c.py) << c.quarters * 90 << "° at " << c.wx << "," << c.wy;
  }
}

TEST(View, RenderShowsEachPanelPixelWhereTheMappingSaysItIs) {
  std::vector<uint8_t> panel(640 * 400, 0);
  panel[20 * 640 + 10] = 1;  // one ink pixel at 10, 20
  for (int q = 0; q < 4; ++q) {
    view::Rotation r{q};
    std::vector<uint32_t> pixels;
    view::Render(r, panel.data(), pixels);
    int vw = view::ViewWidth(r), vh = view::ViewHeight(r);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(vw * vh));
    int inked = 0;
    for (int vy = 0; vy < vh; ++vy) {
      for (int vx = 0; vx < vw; ++vx) {
        if (pixels[static_cast<size_t>(vy * vw + vx)] != 0xFF000000) continue;
        ++inked;
        view::PanelPoint p = view::ViewToPanel(r, vx, vy);
        EXPECT_EQ(p.x, 10) << q;
        EXPECT_EQ(p.y, 20) << q;
      }
    }
    EXPECT_EQ(inked, 1) << q;
  }
}

TEST(View, FitKeepsWholeScalesCentredWithBlackAround) {
  view::Layout l = view::Fit(view::Rotation{0}, 1920, 1080, 1000);
  EXPECT_EQ(l.scale, 2);  // 3 x 400 = 1200 does not fit 1080
  EXPECT_EQ(l.left, (1920 - 1280) / 2);
  EXPECT_EQ(l.top, (1080 - 800) / 2);
  l = view::Fit(view::Rotation{1}, 1920, 1080, 1000);
  EXPECT_EQ(l.scale, 1);
  EXPECT_EQ(l.left, (1920 - 400) / 2);
  EXPECT_EQ(l.top, (1080 - 640) / 2);
  EXPECT_EQ(view::Fit(view::Rotation{0}, 300, 200, 4).scale, 1);  // never below 1
  // Points in the black margin go to the panel's edge.
  view::PanelPoint p = view::WindowToPanel(view::Rotation{0}, {2, 320, 140}, 5, 5);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  p = view::WindowToPanel(view::Rotation{0}, {2, 320, 140}, 1919, 1079);
  EXPECT_EQ(p.x, 639);
  EXPECT_EQ(p.y, 399);
}

TEST(View, TurnsComeRoundAgain) {
  view::Rotation r;
  r.TurnClockwise();
  EXPECT_EQ(r.Degrees(), 90);
  r.TurnHalf();
  EXPECT_EQ(r.Degrees(), 270);
  r.TurnClockwise();
  EXPECT_EQ(r.Degrees(), 0);
  r.TurnCounterClockwise();
  EXPECT_EQ(r.Degrees(), 270);
}

}  // namespace

namespace {

TEST(View, TheWindowStartsAtTheLargestScaleThatFitsTheScreen) {
  struct Case {
    int usableW, usableH;  // the screen's usable area less the window's frame
    int quarters;
    int requested;  // 0: not asked
    int scale;
    bool lowered;
  };
  const Case cases[] = {
      {1366, 768 - 60, 0, 0, 1, false},  // a small laptop: 1280 x 800 does not fit
      {1366, 740, 0, 0, 1, false},       // 2 x 400 = 800 rows do not fit 740
      {1366, 740, 0, 2, 1, true},        // asked 2: lowered, and said
      {1920, 1050, 0, 0, 2, false},      // full HD less a panel
      {1920, 1050, 0, 4, 2, true},       // --scale 4 on full HD
      {1920, 1050, 1, 0, 1, false},      // turned: 640 rows at 2 do not fit 1050
      {3840, 2100, 0, 0, 5, false},      // 4K: 5 x 400 = 2000 rows
      {3840, 2100, 0, 3, 3, false},      // a scale that fits is kept
      {7680, 4320, 0, 0, view::kMaxScale, false},
      {300, 200, 0, 0, 1, false},  // never below 1
      {300, 200, 0, 2, 1, true},
  };
  for (const Case& c : cases) {
    view::StartScale s =
        view::FitScale(view::Rotation{c.quarters}, c.requested, c.usableW, c.usableH);
    EXPECT_EQ(s.scale, c.scale) << c.usableW << "x" << c.usableH << " asked " << c.requested;
    EXPECT_EQ(s.lowered, c.lowered) << c.usableW << "x" << c.usableH << " asked " << c.requested;
  }
}

TEST(View, ChangedPanelRowsAreTheRightPartOfTheTurnedPicture) {
  std::vector<uint8_t> panel(640 * 400, 0);
  for (int x = 0; x < 640; ++x) panel[static_cast<size_t>(57) * 640 + x] = 1;  // row 57 inked
  for (int q = 0; q < 4; ++q) {
    view::Rotation r{q};
    std::vector<uint32_t> whole;
    view::Render(r, panel.data(), whole);
    view::Rect rect = view::RowsInView(r, 50, 60);
    std::vector<uint32_t> part;
    view::RenderRect(r, panel.data(), rect, part);
    ASSERT_EQ(part.size(), static_cast<size_t>(rect.w * rect.h));
    EXPECT_EQ(rect.w * rect.h, 11 * 640) << q;
    // The part is the whole picture's pixels there, and holds all of the inked row.
    int inked = 0;
    for (int y = 0; y < rect.h; ++y) {
      for (int x = 0; x < rect.w; ++x) {
        uint32_t p = part[static_cast<size_t>(y * rect.w + x)];
        EXPECT_EQ(p, whole[static_cast<size_t>((rect.y + y) * view::ViewWidth(r) + rect.x + x)]);
        inked += p == 0xFF000000;
      }
    }
    EXPECT_EQ(inked, 640) << q;
  }
}

}  // namespace
