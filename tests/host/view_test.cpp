// The window's view of the panel: quarter turns, fitting into a window, the pen's way back from
// window to panel, and the parts of the picture that changed rows cover.
#include "host/core/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/pictures.h"

namespace {

// The tests draw their panels one byte a pixel; the view takes them packed.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& panel) {
  return test_pictures::PackPanel(panel);
}

// Where a panel point is in the turned picture.
view::PanelPoint PanelToView(view::Rotation r, view::PanelPoint p) {
  switch (r.quarters) {
    case 1:
      return {399 - p.y, p.x};
    case 2:
      return {639 - p.x, 399 - p.y};
    case 3:
      return {p.y, 639 - p.x};
    default:
      return p;
  }
}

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
    view::Layout l =
        view::Fit(r, view::ViewWidth(r) * 2, view::ViewHeight(r) * 2, view::FitMode::kInteger);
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
    view::Render(r, Packed(panel).data(), pixels);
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

TEST(View, TheFitRuleFillsEveryScreenOfTheTable) {
  // Phones, a tablet and laptops in CSS pixels at their device pixel ratio; screens fullscreen.
  struct Case {
    const char* what;
    double cssW, cssH, ratio;
    int quarters;
    view::FitMode mode;
    int forced;
    int scale, left, top, width, height;
    bool sharp;
  };
  using M = view::FitMode;
  const Case cases[] = {
      {"phone portrait", 390, 844, 3, 0, M::kSharp, 0, 2, 0, 900, 1170, 731, true},
      {"phone landscape", 844, 390, 3, 0, M::kSharp, 0, 3, 330, 0, 1872, 1170, true},
      {"small phone portrait", 360, 640, 2.625, 0, M::kSharp, 0, 2, 0, 544, 945, 591, true},
      {"small phone landscape", 640, 360, 2.625, 0, M::kSharp, 0, 3, 84, 0, 1512, 945, true},
      // A whole scale that fills the room exactly is kept.
      {"old phone portrait", 320, 568, 2, 0, M::kSharp, 0, 1, 0, 368, 640, 400, false},
      {"old phone landscape", 568, 320, 2, 0, M::kSharp, 0, 2, 56, 0, 1024, 640, true},
      // Scale 3 would fill 94 % of the width: sharp instead.
      {"tablet portrait", 1024, 1366, 2, 0, M::kSharp, 0, 4, 0, 726, 2048, 1280, true},
      {"tablet landscape", 1366, 1024, 2, 0, M::kSharp, 0, 5, 0, 170, 2732, 1708, true},
      {"laptop", 1366, 768, 1, 0, M::kSharp, 0, 2, 68, 0, 1229, 768, true},
      {"laptop at 125 %", 1366, 768, 1.25, 0, M::kSharp, 0, 3, 85, 0, 1536, 960, true},
      {"TV", 1280, 720, 1, 0, M::kSharp, 0, 2, 64, 0, 1152, 720, true},
      {"full HD", 1920, 1080, 1, 0, M::kSharp, 0, 3, 96, 0, 1728, 1080, true},
      {"full HD turned", 1920, 1080, 1, 1, M::kSharp, 0, 2, 622, 0, 675, 1080, true},
      {"4K", 3840, 2160, 1, 0, M::kSharp, 0, 6, 192, 0, 3456, 2160, true},
      // Within 95 % of the room a whole scale is kept.
      {"nearly 2", 1300, 810, 1, 0, M::kSharp, 0, 2, 10, 5, 1280, 800, false},
      // Smaller than the picture: brought down, nothing cut off.
      {"tiny", 300, 200, 1, 0, M::kSharp, 0, 1, 0, 6, 300, 188, true},
      // Whole numbers asked for, or forced.
      {"full HD whole", 1920, 1080, 1, 0, M::kInteger, 0, 2, 320, 140, 1280, 800, false},
      {"full HD whole turned", 1920, 1080, 1, 1, M::kInteger, 0, 1, 760, 220, 400, 640, false},
      {"tiny whole", 300, 200, 1, 0, M::kInteger, 0, 1, -170, -100, 640, 400, false},
      {"4K forced 3", 3840, 2160, 1, 0, M::kSharp, 3, 3, 960, 480, 1920, 1200, false},
      {"full HD forced 9", 1920, 1080, 1, 0, M::kSharp, 9, 2, 320, 140, 1280, 800, false},
  };
  for (const Case& c : cases) {
    int roomW = view::DevicePixels(c.cssW, c.ratio), roomH = view::DevicePixels(c.cssH, c.ratio);
    view::Layout l = view::Fit(view::Rotation{c.quarters}, roomW, roomH, c.mode, c.forced);
    EXPECT_EQ(l.scale, c.scale) << c.what;
    EXPECT_EQ(l.left, c.left) << c.what;
    EXPECT_EQ(l.top, c.top) << c.what;
    EXPECT_EQ(l.width, c.width) << c.what;
    EXPECT_EQ(l.height, c.height) << c.what;
    EXPECT_EQ(l.sharp, c.sharp) << c.what;
    if (c.mode == M::kSharp && c.forced == 0) {
      double fill = std::max(double(l.width) / roomW, double(l.height) / roomH);
      EXPECT_GE(fill, 0.95) << c.what;
      EXPECT_LE(l.width, roomW) << c.what;
      EXPECT_LE(l.height, roomH) << c.what;
    }
  }
}

TEST(View, ThePenFindsThePixelUnderItAtAnyScale) {
  // Rooms whose fit is fractional in both directions, and one at a whole scale.
  const int rooms[][2] = {{1170, 2532}, {2532, 1170}, {945, 1680}, {1707, 960},
                          {3840, 2160}, {300, 200},   {1300, 810}};
  for (int q = 0; q < 4; ++q) {
    view::Rotation r{q};
    const int vw = view::ViewWidth(r), vh = view::ViewHeight(r);
    for (const auto& room : rooms) {
      view::Layout l = view::Fit(r, room[0], room[1], view::FitMode::kSharp);
      std::string what = std::to_string(room[0]) + "x" + std::to_string(room[1]) + " turned " +
                         std::to_string(q * 90);
      // The middle of each picture pixel, as drawn, goes back to the panel pixel it shows.
      for (int vx = 0; vx < vw; ++vx) {
        for (int vy = 0; vy < vh; vy += 37) {
          double dx = l.left + (vx + 0.5) * l.width / vw;
          double dy = l.top + (vy + 0.5) * l.height / vh;
          view::PanelPoint p = view::DeviceToPanel(r, l, dx, dy);
          view::PanelPoint want = view::ViewToPanel(r, vx, vy);
          ASSERT_TRUE(p.x == want.x && p.y == want.y) << what << " at " << vx << "," << vy;
        }
      }
      // Along each axis the device pixels go through every picture pixel in order, each one
      // taking the same number of device pixels give or take one.
      auto runs = [&](bool across) {
        const int n = across ? vw : vh, start = across ? l.left : l.top;
        const int size = across ? l.width : l.height;
        std::vector<int> count(static_cast<size_t>(n), 0);
        int last = 0;
        for (int d = start; d < start + size; ++d) {
          view::PanelPoint p = view::WindowToPanel(r, l, across ? d : l.left, across ? l.top : d);
          int i = across ? PanelToView(r, p).x : PanelToView(r, p).y;
          EXPECT_GE(i, last) << what;
          last = i;
          ++count[static_cast<size_t>(std::min(i, n - 1))];
        }
        auto [lo, hi] = std::minmax_element(count.begin(), count.end());
        EXPECT_GE(*lo, size >= n ? 1 : 0) << what;
        EXPECT_LE(*hi - *lo, 1) << what;
      };
      runs(true);
      runs(false);
    }
  }
  // Points in the black margin go to the panel's edge.
  view::Layout l = view::Fit(view::Rotation{0}, 1920, 1080, view::FitMode::kSharp);
  view::PanelPoint p = view::WindowToPanel(view::Rotation{0}, l, 5, 0);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  p = view::DeviceToPanel(view::Rotation{0}, l, 1e12, -1e12);
  EXPECT_EQ(p.x, 639);
  EXPECT_EQ(p.y, 0);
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
    view::Render(r, Packed(panel).data(), whole);
    view::Rect rect = view::RowsInView(r, 50, 60);
    std::vector<uint32_t> part;
    view::RenderRect(r, Packed(panel).data(), rect, part);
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

// A panel of scattered single pixels, lines and blocks: a lost or doubled column shows.
std::vector<uint8_t> BusyPanel(unsigned seed) {
  std::vector<uint8_t> panel(640 * 400, 0);
  for (size_t i = 0; i < panel.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    panel[i] = (seed >> 16) % 3 == 0;
  }
  return panel;
}

// The scaled picture as the rule draws it on the processor, the whole room.
std::vector<uint32_t> DrawScaled(const view::ScaledPicture& s, const view::Layout& l,
                                 const std::vector<uint8_t>& panel, int roomW, int roomH) {
  std::vector<uint32_t> room(static_cast<size_t>(roomW) * static_cast<size_t>(roomH), 0);
  uint32_t* at = room.data() + static_cast<size_t>(l.top) * static_cast<size_t>(roomW) +
                 static_cast<size_t>(l.left);
  s.Draw(Packed(panel).data(), view::Rect{l.left, l.top, l.width, l.height}, at,
         static_cast<size_t>(roomW) * sizeof(uint32_t));
  return room;
}

TEST(View, TheScaledPictureScaledBackDownIsThePanel) {
  // Random stripes one pixel and more wide, across and down: below twice the size a pixel's
  // corner is a blend of four, so each side is checked on its own.
  std::vector<uint8_t> columns(640 * 400), rows(640 * 400);
  const std::vector<uint8_t> noise = BusyPanel(7);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      columns[static_cast<size_t>(y) * 640 + x] = noise[static_cast<size_t>(x)];
      rows[static_cast<size_t>(y) * 640 + x] = noise[static_cast<size_t>(y)];
    }
  }
  const int rooms[][2] = {{1170, 2532}, {2532, 1170}, {1366, 768}, {1707, 960},
                          {3840, 2160}, {1300, 810},  {1280, 800}};
  for (const std::vector<uint8_t>* panelOf : {&columns, &rows}) {
    const std::vector<uint8_t>& panel = *panelOf;
    for (int q = 0; q < 4; ++q) {
      view::Rotation r{q};
      std::vector<uint32_t> picture;
      view::Render(r, Packed(panel).data(), picture);
      const int vw = view::ViewWidth(r), vh = view::ViewHeight(r);
      for (const auto& room : rooms) {
        view::Layout l = view::Fit(r, room[0], room[1], view::FitMode::kSharp);
        view::ScaledPicture s;
        s.SetLayout(r, l);
        std::vector<uint32_t> shown = DrawScaled(s, l, panel, room[0], room[1]);
        std::string what = std::to_string(room[0]) + "x" + std::to_string(room[1]) + " turned " +
                           std::to_string(q * 90);
        // The device pixel under each picture pixel's middle is nearer its colour than the
        // other; at a whole scale every device pixel is its picture pixel's colour exactly.
        int wrong = 0;
        for (int vy = 0; vy < vh; ++vy) {
          for (int vx = 0; vx < vw; ++vx) {
            int dx = static_cast<int>(l.left + (vx + 0.5) * l.width / vw);
            int dy = static_cast<int>(l.top + (vy + 0.5) * l.height / vh);
            uint32_t g = shown[static_cast<size_t>(dy) * room[0] + dx] & 0xFF;
            bool ink = picture[static_cast<size_t>(vy) * vw + vx] == 0xFF000000;
            wrong += ink ? g >= 128 : g < 128;
          }
        }
        EXPECT_EQ(wrong, 0) << what;
        if (!l.sharp) {
          for (int dy = 0; dy < l.height; ++dy) {
            for (int dx = 0; dx < l.width; ++dx) {
              uint32_t want = picture[static_cast<size_t>(dy / l.scale) * vw +
                                      static_cast<size_t>(dx / l.scale)];
              ASSERT_EQ(shown[static_cast<size_t>(l.top + dy) * room[0] + l.left + dx], want)
                  << what;
            }
          }
        }
      }
    }
  }
}

TEST(View, RedrawingWhatAChangeReachesGivesTheWholeNewPicture) {
  std::vector<uint8_t> before = BusyPanel(1), after = before;
  const view::Rect changed{100, 37, 23, 9};  // panel pixels
  for (int y = changed.y; y < changed.y + changed.h; ++y) {
    for (int x = changed.x; x < changed.x + changed.w; ++x) {
      after[static_cast<size_t>(y) * 640 + x] ^= 1;
    }
  }
  for (int q = 0; q < 4; ++q) {
    view::Rotation r{q};
    for (const auto& room : {std::pair{1366, 768}, std::pair{3840, 2160}, std::pair{1280, 800}}) {
      view::Layout l = view::Fit(r, room.first, room.second, view::FitMode::kSharp);
      view::ScaledPicture s;
      s.SetLayout(r, l);
      std::vector<uint32_t> shown = DrawScaled(s, l, before, room.first, room.second);
      view::Rect d = s.OnDevice(view::PanelRectInView(r, changed));
      ASSERT_GT(d.w * d.h, 0);
      s.Draw(Packed(after).data(), d, shown.data() + static_cast<size_t>(d.y) * room.first + d.x,
             static_cast<size_t>(room.first) * sizeof(uint32_t));
      EXPECT_EQ(shown, DrawScaled(s, l, after, room.first, room.second))
          << room.first << "x" << room.second << " turned " << q * 90;
      // Only a little more than the change itself is drawn again.
      EXPECT_LE(d.w, (changed.w + 2) * l.scale + 2);
    }
  }
  EXPECT_EQ(view::PanelRectInView(view::Rotation{1}, changed).w, changed.h);
}

}  // namespace
