// The host's refusals as the program's user sees them: message and exit code before any run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/run_command.h"

namespace {

struct Outcome {
  std::string err;
  int exitCode = -1;
};

// What the program writes to standard error, with the environment changes `env` names.
Outcome RunProgram(const std::string& env, const std::string& args) {
  // Keeps only standard error; an empty `env` asks for no change to the environment.
  auto run = testing_support::RunProgram(args, testing_support::Streams::kErr, env);
  return Outcome{run.output, run.exitCode};
}

TEST(HostProgram, ScriptWithAnErrorIsRefusedBeforeTheRunWithCode2) {
  auto file = std::filesystem::temp_directory_path() / ("orsa-bad-" + std::to_string(getpid()));
  std::ofstream(file) << "# start\ntap 10 10\nwait soon\n";
  Outcome o = RunProgram("", "--headless --script " + file.string());
  EXPECT_EQ(o.exitCode, 2);
  // Compared whole, so a second message or any other output would fail the test.
  EXPECT_EQ(o.err, "cafe-orsa: " + file.string() + ":3: bad number 'soon'\n");
  std::filesystem::remove(file);
  EXPECT_EQ(RunProgram("", "--headless --script /no/such/file").exitCode, 2);
}

TEST(HostProgram, OutputAndInputThatCannotBeUsedAreReported) {
  auto file = std::filesystem::temp_directory_path() / ("orsa-ok2-" + std::to_string(getpid()));
  std::ofstream(file) << "tap 1 1\n";
  const struct {
    std::string args;
    int exitCode;
    std::string message;
  } cases[] = {
      {"--headless --script .", 2, "cafe-orsa: .: cannot read the script (it is a folder)\n"},
      {"--headless --script " + file.string() + " --script " + file.string(), 2,
       "--script is given twice"},
      // The run goes on; the exit code tells that its trace is not whole.
      {"--headless --script " + file.string() + " --trace /dev/full", 5,
       "cafe-orsa: cannot write the trace file '/dev/full': No space left on device\n"},
  };
  for (const auto& c : cases) {
    Outcome o = RunProgram("", c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << c.args;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
  }
  std::filesystem::remove(file);
}

// A start-up that fails ends with its own code whatever the program's status, the status said:
// a stripped copy, whose resources are gone, would otherwise end with the status's low byte,
// which is one of the host's own codes.
TEST(HostProgram, AStartUpThatFailsEndsWithItsOwnCode) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("orsa-strip-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto copy = dir / "cafe-orsa";
  std::filesystem::copy_file(ORSA_PROGRAM, copy);
  ASSERT_EQ(std::system(("strip " + copy.string()).c_str()), 0);
  std::ofstream(dir / "s.script") << "tap 1 1\n";
  auto run = testing_support::RunProgramAt(copy.string(),
                                           "--headless --script " + (dir / "s.script").string(),
                                           testing_support::Streams::kErr);
  EXPECT_EQ(run.exitCode, 9);
  EXPECT_NE(run.output.find("cafe-orsa: the demonstration could not start (status 0x01"),
            std::string::npos)
      << run.output;
  std::filesystem::remove_all(dir);
}

TEST(HostProgram, WithoutADisplayItSaysHowToRunHeadless) {
  // Both display variables go, and so does a video driver preset for SDL, which could open a
  // window without a display.
  Outcome o = RunProgram("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "");
  EXPECT_EQ(o.exitCode, 1);
  EXPECT_NE(o.err.find("--headless --script FILE"), std::string::npos) << o.err;
  // The first newline must be the last character. Empty output would pass too, since 0 - 1 wraps
  // round to npos, but the check above rules that out.
  EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;  // one line
}

// A run without a window loads nothing of one: not the window's module, not SDL, not X (the
// dynamic loader tells each file it loads).
TEST(HostProgram, AHeadlessRunLoadsNoWindow) {
  auto file = std::filesystem::temp_directory_path() / ("orsa-load-" + std::to_string(getpid()));
  std::ofstream(file) << "tap 1 1\n";
  Outcome o = RunProgram("env LD_DEBUG=files", "--headless --script " + file.string());
  std::filesystem::remove(file);
  EXPECT_NE(o.err.find("file=libc.so"), std::string::npos) << o.err;  // the loader did tell
  for (const char* window : {"cafe-orsa-window", "libSDL2", "libX11"}) {
    EXPECT_EQ(o.err.find(window), std::string::npos) << window;
  }
}

TEST(HostProgram, RecordingNeedsAWindow) {
  auto file = std::filesystem::temp_directory_path() / ("orsa-ok-" + std::to_string(getpid()));
  std::ofstream(file) << "tap 1 1\n";
  // The script itself is readable and valid, so code 2 comes from pairing the options.
  EXPECT_EQ(RunProgram("", "--headless --script " + file.string() + " --record x.txt").exitCode, 2);
  std::filesystem::remove(file);
}

}  // namespace
