// The window backend on SDL's dummy video driver: no display needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/run_end.h"
#include "host/sdl_backend.h"

namespace {

namespace fs = std::filesystem;
using T = penlib::InputEvent::Type;

class SdlBackendTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }
  void TearDown() override { ClearRunEndHooks(); }

  std::unique_ptr<SdlBackend> Make(SdlBackend::Settings settings = {}) {
    std::string error;
    auto b = SdlBackend::Create(settings, error);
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

TEST_F(SdlBackendTest, PresentsAndTakesTheLeftButtonAsThePen) {
  auto b = Make();
  ASSERT_TRUE(b);
  std::vector<uint8_t> panel(640 * 400, 1);
  b->Present(panel.data());
  view::Layout l = b->layout();
  EXPECT_EQ(l.scale, 2);

  PushButton(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_RIGHT);  // not the pen
  PushButton(SDL_MOUSEBUTTONDOWN, l.left + 21, l.top + 41);
  penlib::InputEvent e;
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(e.type, T::kPenDown);
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);

  // F9 turns the view by half a turn; the library gets no key, the pen follows the view.
  PushKey(SDLK_F9);
  PushButton(SDL_MOUSEBUTTONUP, l.left + 21, l.top + 41);
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(b->rotation().Degrees(), 180);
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

TEST_F(SdlBackendTest, QuarterTurnsTurnTheWindowToo) {
  auto b = Make();
  ASSERT_TRUE(b);
  PushKey(SDLK_F11);
  penlib::InputEvent e;
  EXPECT_FALSE(b->WaitInput(e, 20));
  EXPECT_EQ(b->rotation().Degrees(), 90);
  PushKey(SDLK_F10);
  PushKey(SDLK_F10);
  EXPECT_FALSE(b->WaitInput(e, 20));
  EXPECT_EQ(b->rotation().Degrees(), 270);
}

TEST_F(SdlBackendTest, PlaysTheScriptThenHandsThePenBack) {
  std::string error;
  auto commands = script::Parse("tap 5 6\nwait 40\n", "s", error);
  ASSERT_TRUE(commands) << error;
  SdlBackend::Settings s;
  s.script = script::Expand(*commands);
  auto b = Make(s);
  ASSERT_TRUE(b);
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
  PushButton(SDL_MOUSEBUTTONDOWN, 21, 41);
  ASSERT_TRUE(b->WaitInput(e, 1000));
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);
}

TEST_F(SdlBackendTest, RecordsWhatTheUserDid) {
  fs::path file = fs::temp_directory_path() / ("orsa-rec-" + std::to_string(::getpid()));
  {
    SdlBackend::Settings s;
    s.recordPath = file.string();
    auto b = Make(s);
    ASSERT_TRUE(b);
    PushButton(SDL_MOUSEBUTTONDOWN, 21, 41);
    PushButton(SDL_MOUSEBUTTONUP, 21, 41);
    PushKey(SDLK_RETURN);
    penlib::InputEvent e;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(b->WaitInput(e, 1000));
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("tap 10 20\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("key Enter\n"), std::string::npos) << text.str();
  fs::remove(file);
}

using SdlBackendDeathTest = SdlBackendTest;

TEST_F(SdlBackendDeathTest, ClosingTheWindowEndsTheRunWithCode0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [this] {
    auto b = Make();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    penlib::InputEvent e;
    b->WaitInput(e, -1);
    std::exit(9);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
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

TEST(SdlBackendNoDisplay, SaysHowToRunHeadless) {
  ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_FALSE(SdlBackend::Create({}, error));
  EXPECT_NE(error.find("--headless --script FILE"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
