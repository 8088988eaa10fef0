// The headless backend: virtual time moved only by the script, snapshots of the panel as
// delivered, and the endings of a script that is used up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/core/run_end.h"
#include "host/desktop/headless_backend.h"
#include "host/desktop/snapshots.h"
#include "tests/host/script_steps.h"
#include "tests/support/pictures.h"

namespace {

namespace fs = std::filesystem;
using T = penlib::InputEvent::Type;

using host_test::Steps;

fs::path TempDir(const std::string& name) {
  fs::path dir =
      fs::temp_directory_path() / ("orsa-host-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

// A panel with something to tell its sides apart: a frame, a diagonal and an L in one corner.
std::vector<uint8_t> KnownPanel() {
  const int w = penlib::kPanelPixelsWide, h = penlib::kPanelPixelsHigh;
  std::vector<uint8_t> p(static_cast<size_t>(w) * h, 0);
  auto set = [&](int x, int y) { p[static_cast<size_t>(y) * w + x] = 1; };
  for (int x = 0; x < w; ++x) set(x, 0), set(x, h - 1);
  for (int y = 0; y < h; ++y) set(0, y), set(w - 1, y);
  for (int i = 0; i < h; ++i) set(i, i);
  for (int i = 0; i < 30; ++i) set(600, 10 + i), set(600 + i / 3, 39);
  set(13, 200);  // a pixel not on a byte boundary
  return p;
}

TEST(Headless, VirtualTimeMovesOnlyByWaitsAndEventSteps) {
  HeadlessBackend b(Steps("tap 10 20\nwait 1000\nkey Enter\n"), ".");
  penlib::InputEvent e;
  EXPECT_EQ(b.NowMs(), 0u);
  ASSERT_TRUE(b.WaitInput(e, -1));
  EXPECT_EQ(e.type, T::kPenDown);
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);
  EXPECT_EQ(b.NowMs(), 10u);
  ASSERT_TRUE(b.WaitInput(e, -1));
  EXPECT_EQ(e.type, T::kPenUp);
  EXPECT_EQ(b.NowMs(), 20u);
  EXPECT_EQ(b.NowMs(), 20u);        // looking at the clock takes no time
  ASSERT_TRUE(b.WaitInput(e, -1));  // a wait without limit passes the whole pause
  EXPECT_EQ(e.type, T::kKey);
  EXPECT_EQ(e.key, penlib::kKeyEnter);
  EXPECT_EQ(b.NowMs(), 1030u);
}

TEST(Headless, TimeoutsEatIntoALongerWait) {
  HeadlessBackend b(Steps("wait 500\ntap 1 1\nwait 100\nwait 100\ntap 2 2\n"), ".");
  penlib::InputEvent e;
  EXPECT_FALSE(b.WaitInput(e, 200));
  EXPECT_EQ(b.NowMs(), 200u);
  EXPECT_FALSE(b.WaitInput(e, 0));  // a poll lets no time pass
  EXPECT_EQ(b.NowMs(), 200u);
  EXPECT_FALSE(b.WaitInput(e, 299));
  EXPECT_EQ(b.NowMs(), 499u);
  ASSERT_TRUE(b.WaitInput(e, 5));  // the rest of the wait fits, the event comes
  EXPECT_EQ(e.type, T::kPenDown);
  EXPECT_EQ(b.NowMs(), 510u);
  ASSERT_TRUE(b.WaitInput(e, 0));  // the next event is there at once
  EXPECT_EQ(e.type, T::kPenUp);
  EXPECT_FALSE(b.WaitInput(e, 150));  // two waits in a row count together
  EXPECT_EQ(b.NowMs(), 670u);
  ASSERT_TRUE(b.WaitInput(e, 50));
  EXPECT_EQ(e.x, 2);
  EXPECT_EQ(b.NowMs(), 730u);
}

TEST(Headless, SnapshotWritesThePanelAsDelivered) {
  fs::path dir = TempDir("snap") / "made";
  HeadlessBackend b(Steps("snapshot first\ntap 5 5\n"), dir.string());
  std::vector<uint8_t> panel = KnownPanel();
  b.Present(test_pictures::PackPanel(panel).data(), penlib::kWholePanel);
  penlib::InputEvent e;
  ASSERT_TRUE(b.WaitInput(e, -1));
  test_pictures::PngHeader header;
  test_pictures::Picture pic = test_pictures::ReadPng((dir / "first.png").string(), &header);
  ASSERT_FALSE(pic.pixels.empty());
  EXPECT_EQ(pic.width, 640);
  EXPECT_EQ(pic.height, 400);
  EXPECT_EQ(header.bitDepth, 1);
  EXPECT_EQ(header.colorType, 0);  // greyscale
  EXPECT_EQ(pic.pixels, panel);
  fs::remove_all(dir.parent_path());
}

TEST(Headless, BeforeAnyPresentTheSnapshotIsBlank) {
  fs::path dir = TempDir("blank");
  HeadlessBackend b(Steps("snapshot s\ntap 1 1\n"), dir.string());
  penlib::InputEvent e;
  ASSERT_TRUE(b.WaitInput(e, -1));
  test_pictures::Picture pic = test_pictures::ReadPng((dir / "s.png").string());
  ASSERT_FALSE(pic.pixels.empty());
  EXPECT_EQ(pic.pixels, std::vector<uint8_t>(640 * 400, 0));
  fs::remove_all(dir);
}

TEST(HeadlessDeathTest, ScriptUsedUpWhileWaitingWithoutLimitEndsTheRunWithCode3) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The same path in the child, which is this test program started again.
  fs::path marker = fs::temp_directory_path() / "orsa-host-run-end-marker";
  fs::remove(marker);
  auto run = [&] {
    AddRunEndHook([&] { std::ofstream(marker) << "flushed"; });
    HeadlessBackend b(Steps("tap 1 1\n"), ".");
    penlib::InputEvent e;
    b.WaitInput(e, -1);
    b.WaitInput(e, -1);
    b.WaitInput(e, 100);  // a limited wait after the end just lets time pass
    b.WaitInput(e, -1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(3),
              "^cafe-orsa: script ended while the demonstration waits for input\n$");
  std::ifstream in(marker);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "flushed");  // the hooks (the trace's flush) ran before the end
  fs::remove(marker);
}

TEST(HeadlessDeathTest, LibraryPollingForEverAfterTheScriptEndsTheRunToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    HeadlessBackend b({}, ".");
    penlib::InputEvent e;
    for (;;) b.WaitInput(e, 500);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(3), "script ended");
}

TEST(HeadlessDeathTest, ACloseLineEndsTheRunWithCode0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    HeadlessBackend b(Steps("tap 1 1\nview 180\nclose\n"), ".");
    penlib::InputEvent e;
    for (;;) b.WaitInput(e, -1);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "^$");
}

TEST(PngWriter, UnwritablePathIsReported) {
  std::vector<uint8_t> panel(penlib::kPanelBytes, 0);
  std::string error;
  EXPECT_FALSE(WritePanelPng("/nonexistent-dir/x.png", panel.data(), error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST(PngWriter, NumberedSnapshotsTakeTheFirstFreeNumber) {
  fs::path dir = TempDir("numbered");
  fs::create_directories(dir);
  EXPECT_EQ(NextNumberedSnapshotName(dir.string()), "snapshot-001");
  std::ofstream(dir / "snapshot-001.png") << "x";
  EXPECT_EQ(NextNumberedSnapshotName(dir.string()), "snapshot-002");
  fs::remove_all(dir);
}

}  // namespace
