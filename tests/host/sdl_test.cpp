// The window backend on SDL's dummy video driver: no display needed.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "host/core/run_end.h"
#include "host/desktop/sdl_backend.h"
#include "tests/host/script_steps.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;
using T = penlib::InputEvent::Type;

class SdlBackendTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override { ClearRunEndHooks(); }

  std::unique_ptr<SdlBackend> Make(SdlBackend::Settings settings = {}) {
    std::string error;
    auto b = SdlBackend::Create(std::move(settings), error);
    EXPECT_TRUE(b) << error;
    return b;
  }
};

void PushButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.which = 0;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

void PushQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

// Gives the window an Enter key and its close, and waits for input: the close ends the run.
[[noreturn]] void EnterThenClose(SdlBackend& b) {
  PushKey(SDLK_RETURN);
  PushQuit();
  penlib::InputEvent e;
  for (;;) b.WaitInput(e, -1);
}

// The window point at the middle of panel pixel (x, y) with the view upright.
SDL_Point At(const SdlBackend& b, int x, int y) {
  view::Layout l = b.layout();
  return SDL_Point{l.left + (2 * x + 1) * l.width / 1280, l.top + (2 * y + 1) * l.height / 800};
}

void Click(Uint32 type, SDL_Point p) {
  PushButton(type, p.x, p.y);
}

using host_test::Steps;

TEST_F(SdlBackendTest, PresentsAndTakesTheLeftButtonAsThePen) {
  auto b = Make();
  ASSERT_TRUE(b);
  std::vector<uint8_t> panel(penlib::kPanelBytes, 0xFF);
  b->Present(panel.data(), penlib::kWholePanel);

  PushButton(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_RIGHT);  // not the pen
  SDL_Point p = At(*b, 10, 20);
  Click(SDL_MOUSEBUTTONDOWN, p);
  penlib::InputEvent e;
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(e.type, T::kPenDown);
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);

  // F9 turns the view by half a turn; the library gets no key, the pen follows the view.
  PushKey(SDLK_F9);
  Click(SDL_MOUSEBUTTONUP, p);
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(b->rotation().Degrees(), 180);
  EXPECT_NE(b->title().find("view turned 180"), std::string::npos) << b->title();
  EXPECT_EQ(e.type, T::kPenUp);
  EXPECT_EQ(e.x, 629);
  EXPECT_EQ(e.y, 379);

  // Named keys and typed characters reach the library as keys.
  PushKey(SDLK_TAB);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "A");
  SDL_PushEvent(&text);
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(e.type, T::kKey);
  EXPECT_EQ(e.key, penlib::kKeyTab);
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(e.key, 'A');

  EXPECT_FALSE(b->WaitInput(e, 30));  // nothing more: the time runs out
}

TEST_F(SdlBackendTest, APageTurnedOverForTheLeftHandGetsAHintOnce) {
  auto b = Make();
  ASSERT_TRUE(b);
  b->OrientationSet(1);
  EXPECT_EQ(b->title().find("F9"), std::string::npos) << b->title();
  testing::internal::CaptureStderr();
  b->OrientationSet(2);
  b->OrientationSet(2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(b->title().find("F9 turns the view"), std::string::npos) << b->title();
  EXPECT_EQ(err,
            "cafe-orsa: the page is turned over for the left hand; F9 turns the view upright\n");
}

TEST_F(SdlBackendTest, TheWindowStartsAtTheLargestScaleThatFitsTheScreen) {
  // The test display is 1024 x 768: scale 1 is the largest that fits, also when 4 is asked.
  SdlBackend::Settings s;
  s.scale = 4;
  auto b = Make(std::move(s));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->layout().scale, 1);
  EXPECT_EQ(b->layout().left, 0);
}

TEST_F(SdlBackendTest, FullscreenFillsTheRealDrawable) {
  // The window asked for 640 x 400; fullscreen, its drawable is the whole 1024 x 768 screen,
  // which the picture fills across, sharp-scaled; with --fit integer or --scale 1, whole numbers
  // (but for --fit sharp).
  struct Case {
    std::optional<view::FitMode> fit;
    int scale;
    view::Layout layout;
  };
  const Case cases[] = {
      {std::nullopt, 0, {2, 0, 64, 1024, 640, true}},
      {view::FitMode::kInteger, 0, {1, 192, 184, 640, 400, false}},
      {std::nullopt, 1, {1, 192, 184, 640, 400, false}},
      {view::FitMode::kSharp, 1, {2, 0, 64, 1024, 640, true}},  // --scale: the window's size
  };
  for (const Case& c : cases) {
    SdlBackend::Settings s;
    s.fullscreen = true;
    s.fit = c.fit;
    s.scale = c.scale;
    auto b = Make(std::move(s));
    ASSERT_TRUE(b);
    penlib::InputEvent e;
    EXPECT_FALSE(b->WaitInput(e, 20));
    view::Layout l = b->layout();
    EXPECT_EQ(l.scale, c.layout.scale);
    EXPECT_EQ(l.left, c.layout.left);
    EXPECT_EQ(l.top, c.layout.top);
    EXPECT_EQ(l.width, c.layout.width);
    EXPECT_EQ(l.height, c.layout.height);
    EXPECT_EQ(l.sharp, c.layout.sharp);
    for (SDL_Point p : {At(*b, 10, 20), At(*b, 639, 399)}) {
      Click(SDL_MOUSEBUTTONDOWN, p);
      ASSERT_TRUE(b->WaitInput(e, 1000));
      Click(SDL_MOUSEBUTTONUP, p);
      ASSERT_TRUE(b->WaitInput(e, 1000));
    }
    EXPECT_EQ(e.x, 639);
    EXPECT_EQ(e.y, 399);
  }
}

TEST_F(SdlBackendTest, TurningTheViewFitsThePictureAgain) {
  SdlBackend::Settings s;
  s.fullscreen = true;
  auto b = Make(std::move(s));
  ASSERT_TRUE(b);
  PushKey(SDLK_F8);
  penlib::InputEvent e;
  EXPECT_FALSE(b->WaitInput(e, 20));
  // 400 x 640 on the 1024 x 768 screen: the height filled.
  view::Layout l = b->layout();
  EXPECT_EQ(l.width, 480);
  EXPECT_EQ(l.height, 768);
  EXPECT_EQ(l.left, 272);
  EXPECT_TRUE(l.sharp);
  // The picture's top left corner is the panel's bottom left one.
  Click(SDL_MOUSEBUTTONDOWN, SDL_Point{l.left, 0});
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(e.y, 399);
}

TEST_F(SdlBackendTest, AKioskHidesThePointerUnlessAsked) {
  for (bool pointer : {false, true}) {
    SdlBackend::Settings s;
    s.kiosk = true;
    s.pointer = pointer;
    auto b = Make(std::move(s));
    ASSERT_TRUE(b);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), pointer ? SDL_ENABLE : SDL_DISABLE);
  }
}

TEST_F(SdlBackendTest, WithoutGraphicsHardwareTheWindowDrawsIntoItsOwnSurface) {
  // The dummy display has only SDL's software renderer: the window's surface is taken, unless
  // composing is asked for.
  {
    auto b = Make();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->drawing().rfind("surface", 0), 0u) << b->drawing();
  }
  ::setenv("CAFE_ORSA_DRAW", "compose", 1);
  auto b = Make();
  ::unsetenv("CAFE_ORSA_DRAW");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->drawing(), "compose (software)");
}

// However a software renderer is asked for, the window takes its own surface at once, with no
// renderer made (the reason is told, not a renderer's name).
TEST_F(SdlBackendTest, ASoftwareRendererAskedForAnyWayGivesTheWindowsOwnSurface) {
  const std::pair<const char*, const char*> asks[] = {
      {"SDL_RENDER_DRIVER", "software"}, {"SDL_RENDER_DRIVER", "Software"},
      {"LIBGL_ALWAYS_SOFTWARE", "1"},    {"GALLIUM_DRIVER", "llvmpipe"},
      {"GALLIUM_DRIVER", "softpipe"},    {"MESA_LOADER_DRIVER_OVERRIDE", "swrast"},
  };
  for (const auto& [variable, value] : asks) {
    ::setenv(variable, value, 1);
    auto b = Make();
    ::unsetenv(variable);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->drawing().rfind(std::string("surface (window surface, ") + variable, 0), 0u)
        << variable << "=" << value << ": " << b->drawing();
  }
}

TEST_F(SdlBackendTest, QuarterTurnsTurnTheWindowToo) {
  auto b = Make();
  ASSERT_TRUE(b);
  PushKey(SDLK_F8);
  penlib::InputEvent e;
  EXPECT_FALSE(b->WaitInput(e, 20));
  EXPECT_EQ(b->rotation().Degrees(), 90);
  PushKey(SDLK_F7);
  PushKey(SDLK_F7);
  EXPECT_FALSE(b->WaitInput(e, 20));
  EXPECT_EQ(b->rotation().Degrees(), 270);
}

TEST_F(SdlBackendTest, ManyPresentsAreDrawnAtMostOncePerFrame) {
  auto b = Make();
  ASSERT_TRUE(b);
  std::vector<uint8_t> panel(penlib::kPanelBytes, 0);
  long before = b->frames();
  uint32_t start = SDL_GetTicks();
  for (int i = 0; i < 300; ++i) {
    const int y = 100 + i % 200;  // a stroke
    panel[static_cast<size_t>(y) * penlib::kPanelRowBytes + static_cast<size_t>(i / 8)] |=
        static_cast<uint8_t>(0x80 >> (i % 8));
    b->Present(panel.data(), penlib::PanelRect{i, y, i + 1, y + 1});
  }
  uint32_t elapsed = SDL_GetTicks() - start;
  penlib::InputEvent e;
  EXPECT_FALSE(b->WaitInput(e, 40));  // the last frame is drawn while the library waits
  long drawn = b->frames() - before;
  EXPECT_GE(drawn, 1);
  EXPECT_LE(drawn, static_cast<long>(elapsed / 16) + 3) << elapsed << " ms";
}

TEST_F(SdlBackendTest, PlaysTheScriptThenHandsThePenBack) {
  SdlBackend::Settings s;
  s.script = Steps("tap 5 6\nwait 40\n");
  auto b = Make(std::move(s));
  ASSERT_TRUE(b);
  EXPECT_NE(b->title().find("replaying"), std::string::npos) << b->title();
  penlib::InputEvent e;
  PushButton(SDL_MOUSEBUTTONDOWN, 100, 100);  // the user's pen counts only after the script
  PushButton(SDL_MOUSEBUTTONUP, 100, 100);
  ASSERT_TRUE(b->WaitInput(e, -1));
  EXPECT_EQ(e.type, T::kPenDown);
  EXPECT_EQ(e.x, 5);
  EXPECT_EQ(e.y, 6);
  ASSERT_TRUE(b->WaitInput(e, -1));
  EXPECT_EQ(e.type, T::kPenUp);
  uint32_t before = b->NowMs();
  EXPECT_FALSE(b->WaitInput(e, 10));   // within the script's wait
  EXPECT_FALSE(b->WaitInput(e, 100));  // the wait ends, the script is used up
  EXPECT_GE(b->NowMs() - before, 40u);
  EXPECT_EQ(b->title().find("replaying"), std::string::npos) << b->title();
  Click(SDL_MOUSEBUTTONDOWN, At(*b, 10, 20));
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);
}

TEST_F(SdlBackendTest, AReplayCanBePausedAndSpedUp) {
  SdlBackend::Settings s;
  s.script = Steps("wait 3000\ntap 1 1\n");
  s.speed = 10;
  auto b = Make(std::move(s));
  ASSERT_TRUE(b);
  penlib::InputEvent e;
  PushKey(SDLK_F6);
  uint32_t start = SDL_GetTicks();
  const uint32_t visit = b->NowMs();
  // Paused for 600 ms: the replay and the visit's time stand still, so the library's 500 ms
  // pass only after it goes on (in 50 ms at ten times the pace), before the script's tap.
  std::thread goOn([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    PushKey(SDLK_F6);
  });
  EXPECT_FALSE(b->WaitInput(e, 500));
  goOn.join();
  EXPECT_GE(SDL_GetTicks() - start, 600u);
  EXPECT_EQ(b->NowMs() - visit, 500u);
  ASSERT_TRUE(b->WaitInput(e, 5000));
  uint32_t took = SDL_GetTicks() - start;
  EXPECT_EQ(e.type, T::kPenDown);
  EXPECT_EQ(b->NowMs() - visit, 3000u + script::kEventStepMs);  // the script's own time
  EXPECT_GE(took, 600u + 250u);
  EXPECT_LT(took, 3000u);  // ten times as fast as written
}

TEST_F(SdlBackendTest, RecordsWhatTheUserDid) {
  fs::path file = fs::temp_directory_path() / ("orsa-rec-" + std::to_string(::getpid()));
  {
    SdlBackend::Settings s;
    std::string error;
    s.recording = SdlBackend::OpenRecording(file.string(), error);
    ASSERT_TRUE(s.recording) << error;
    s.script = Steps("tap 3 4\n");
    auto b = Make(std::move(s));
    ASSERT_TRUE(b);
    penlib::InputEvent e;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(b->WaitInput(e, 1000));
    EXPECT_FALSE(b->WaitInput(e, 20));  // the script is used up: the pen is the user's
    EXPECT_NE(b->title().find("recording"), std::string::npos) << b->title();
    Click(SDL_MOUSEBUTTONDOWN, At(*b, 10, 20));
    Click(SDL_MOUSEBUTTONUP, At(*b, 10, 20));
    PushKey(SDLK_F9);
    PushKey(SDLK_RETURN);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(b->WaitInput(e, 1000));
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The played script, the user's tap, the view turn and the key, in order (a busy machine
  // may write a tap as down, wait, up).
  const std::string t = text.str();
  size_t a = t.find(" 3 4\n"), u = t.find(" 10 20\n"), v = t.find("view 180\n"),
         k = t.find("key Enter\n");
  EXPECT_NE(a, std::string::npos) << t;
  EXPECT_NE(k, std::string::npos) << t;
  EXPECT_LT(a, u) << t;
  EXPECT_LT(u, v) << t;
  EXPECT_LT(v, k) << t;
  fs::remove(file);
}

using SdlBackendDeathTest = SdlBackendTest;

TEST_F(SdlBackendDeathTest, ARecordingThatCannotBeWrittenIsReportedWithCode5) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [this] {
    SdlBackend::Settings s;
    std::string error;
    s.recording = SdlBackend::OpenRecording("/dev/full", error);
    auto b = Make(std::move(s));
    EnterThenClose(*b);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(5), "cannot write the recording '/dev/full'");
}

TEST_F(SdlBackendDeathTest, ClosingTheWindowEndsTheRunWithCode0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [this] {
    auto b = Make();
    PushQuit();
    penlib::InputEvent e;
    b->WaitInput(e, -1);
    std::exit(9);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

TEST_F(SdlBackendDeathTest, AClosedWindowEndsItsRecordingWithClose) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The same path in the child, which is this test program started again.
  fs::path file = fs::temp_directory_path() / "orsa-host-recording-close";
  auto run = [&] {
    SdlBackend::Settings s;
    std::string error;
    s.recording = SdlBackend::OpenRecording(file.string(), error);
    auto b = Make(std::move(s));
    EnterThenClose(*b);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("key Enter\nclose\n"), std::string::npos) << text.str();
  fs::remove(file);
}

// A kiosk is not closed by a window manager's close, and Ctrl+Alt+Q (with the key help shown or
// not) ends it only where the owner allowed it with --kiosk-quit-keys.
TEST_F(SdlBackendDeathTest, AKioskIsNotClosedByTheWindowManagerNorByVisitorsKeys) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto pushQuitKeys = [] {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_q;
    key.key.keysym.mod = KMOD_LCTRL | KMOD_LALT;
    SDL_PushEvent(&key);
  };
  for (bool quitKeys : {false, true}) {
    auto run = [&] {
      SdlBackend::Settings s;
      s.kiosk = true;
      s.helpInKiosk = true;
      s.quitKeysInKiosk = quitKeys;
      auto b = Make(std::move(s));
      PushQuit();
      penlib::InputEvent e;
      b->WaitInput(e, 100);  // the close is ignored
      PushKey(SDLK_F1);
      b->WaitInput(e, 100);
      pushQuitKeys();  // over the key help
      b->WaitInput(e, 100);
      pushQuitKeys();
      b->WaitInput(e, 100);
      std::exit(9);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(quitKeys ? 0 : 9),
                quitKeys ? "cafe-orsa: Ctrl\\+Alt\\+Q: the kiosk ends" : "")
        << quitKeys;
  }
}

TEST_F(SdlBackendDeathTest, SigtermEndsTheRunWithCode143) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [this] {
    InstallSignalHandlers();
    auto b = Make();
    ::raise(SIGTERM);
    penlib::InputEvent e;
    b->WaitInput(e, -1);
    std::exit(9);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(143), "");
}

TEST_F(SdlBackendTest, InKioskModeTheViewKeysAndTheHelpWorkOnlyWhereAllowed) {
  for (bool allowed : {false, true}) {
    SdlBackend::Settings s;
    s.kiosk = true;
    s.viewKeysInKiosk = allowed;
    s.helpInKiosk = allowed;
    auto b = Make(std::move(s));
    ASSERT_TRUE(b);
    penlib::InputEvent e;
    PushKey(SDLK_F9);
    EXPECT_FALSE(b->WaitInput(e, 50));
    EXPECT_EQ(b->rotation().quarters, allowed ? 2 : 0) << allowed;
    PushKey(SDLK_F1);
    EXPECT_FALSE(b->WaitInput(e, 50));
    EXPECT_EQ(b->helpShown(), allowed) << allowed;
    // A key closes the help and goes no further; the next one goes to the library.
    PushKey(SDLK_TAB);
    bool got = b->WaitInput(e, 50);
    EXPECT_EQ(got, !allowed) << allowed;
    EXPECT_FALSE(b->helpShown());
    PushKey(SDLK_TAB);
    ASSERT_TRUE(b->WaitInput(e, 1000));
    EXPECT_EQ(e.key, penlib::kKeyTab);
  }
}

TEST(SdlBackendNoDisplay, SaysHowToRunHeadless) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_FALSE(SdlBackend::Create({}, error));
  EXPECT_NE(error.find("--headless --script FILE"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

// The program loads its window from the module beside it (or where it is installed); a copy of
// the program without the module says what is missing and how to run without a window.
TEST(WindowModule, IsLoadedFromBesideTheProgramAndMissedWithAClearMessage) {
  const fs::path dir = fs::temp_directory_path() / ("orsa-module-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(ORSA_PROGRAM, dir / "cafe-orsa");
  std::ofstream(dir / "close.script") << "close\n";
  const std::string run = "env SDL_VIDEODRIVER=dummy " + (dir / "cafe-orsa").string() +
                          " --script " + (dir / "close.script").string() + " 2>&1";
  auto alone = testing_support::RunCommand(run);
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_NE(alone.output.find("cafe-orsa-window.so is not beside the program nor where it is "
                              "installed; to run without a display use --headless --script FILE"),
            std::string::npos)
      << alone.output;
  fs::copy_file(ORSA_WINDOW_MODULE_FILE, dir / "cafe-orsa-window.so");
  auto beside = testing_support::RunCommand(run);
  EXPECT_EQ(beside.exitCode, 0) << beside.output;
  fs::remove_all(dir);
}

}  // namespace
