// The kiosk's watch over its visits, each visit a process of its own: a visit that crashes or
// stops answering is said, logged and replaced by a fresh one; visits that keep failing end the
// run. The visits here are stand-ins for the program; the host's side is the real one.
#include "host/desktop/visits.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/core/run_end.h"
#include "host/desktop/headless_backend.h"
#include "tests/host/script_steps.h"

namespace {

namespace fs = std::filesystem;

using host_test::Steps;

std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

// Visits counted across their processes: each visit adds a byte to a file.
class VisitsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("orsa-visits-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Which visit this is, from 1 (called once in each visit's process).
  int NextVisit() {
    std::ofstream(dir_ / "count", std::ios::app) << 'v';
    return static_cast<int>(fs::file_size(dir_ / "count"));
  }

  // A visit like the program's: it waits for input for ever, presenting now and then.
  static int Serve(penlib::Backend& b) {
    std::vector<uint8_t> panel(640 * 400, 0);
    penlib::InputEvent e;
    for (;;) {
      b.Present(panel.data());
      b.WaitInput(e, -1);
    }
  }

  // Runs visits on `script` as a whole kiosk run (the run ends from inside the backend, so in
  // a process of its own), returning what it wrote to standard error.
  void RunDying(const std::string& script, VisitSupervision s, const VisitFunction& visit,
                const std::string& stderrPattern) {
    EXPECT_EXIT(
        {
          HeadlessBackend input(Steps(script), dir_.string());
          Kiosk kiosk(input, Kiosk::Settings{});
          VisitLog log;
          std::string error;
          if (!log.Open((dir_ / "visits.log").string(), error)) std::_Exit(99);
          s.log = &log;
          std::_Exit(RunKioskVisits(input, kiosk, s, visit) + 100);
        },
        testing::ExitedWithCode(0), stderrPattern);
  }

  fs::path dir_;
};

TEST_F(VisitsTest, AVisitKilledBySigsegvIsSaidLoggedAndReplacedAtOnce) {
  RunDying(
      "tap 1 1\ntap 2 2\nclose\n", VisitSupervision{},
      [this](penlib::Backend& b, VisitNotes& notes) {
        if (NextVisit() == 1) {
          notes.Note({VisitNote::Kind::kPage, "intro"});
          penlib::InputEvent e;
          b.WaitInput(e, -1);
          std::signal(SIGSEGV, SIG_DFL);  // past any checker's own handler
          std::raise(SIGSEGV);
        }
        return Serve(b);
      },
      "cafe-orsa: the visit ended by signal 11 \\(Segmentation fault\\); a fresh visit starts");
  std::vector<std::string> lines = Lines(dir_ / "visits.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Has(lines[0], "\"ended\":\"crash\",\"signal\":11")) << lines[0];
  EXPECT_TRUE(Has(lines[0], "\"pages\":[{\"page\":\"intro\"")) << lines[0];  // noted before
  EXPECT_TRUE(Has(lines[0], "\"inputs\":1")) << lines[0];
  // The fresh visit got the rest of the input, and the script's close ended the run.
  EXPECT_TRUE(Has(lines[1], "\"ended\":\"run end\",\"exit\":0")) << lines[1];
  EXPECT_TRUE(Has(lines[1], "\"inputs\":3")) << lines[1];
}

TEST_F(VisitsTest, AVisitThatStopsAnsweringWhileInputWaitsIsEndedAndReplaced) {
  VisitSupervision s;
  s.hangMs = 300;
  RunDying(
      "tap 1 1\ntap 2 2\nclose\n", s,
      [this](penlib::Backend& b, VisitNotes&) {
        if (NextVisit() == 1) {
          penlib::InputEvent e;
          b.WaitInput(e, -1);
          for (;;) ::pause();  // busy for ever, asking for nothing
        }
        return Serve(b);
      },
      "cafe-orsa: the visit answered no input for 0.3 s and was ended; a fresh visit starts");
  std::vector<std::string> lines = Lines(dir_ / "visits.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Has(lines[0], "\"ended\":\"hung\"")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "\"ended\":\"run end\"")) << lines[1];
}

TEST_F(VisitsTest, AVisitBusyWithNoInputWaitingIsLeftAlone) {
  VisitSupervision s;
  s.hangMs = 100;
  RunDying(
      "tap 1 1\nclose\n", s,
      [this](penlib::Backend& b, VisitNotes&) {
        if (NextVisit() == 1) {
          penlib::InputEvent e;
          b.WaitInput(e, -1);
          b.WaitInput(e, -1);
          ::usleep(400'000);  // a long piece of work, while the script has nothing more
          b.WaitInput(e, -1);
        }
        return 3;
      },
      "");
  std::vector<std::string> lines = Lines(dir_ / "visits.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(Has(lines[0], "\"ended\":\"run end\"")) << lines[0];
}

TEST_F(VisitsTest, VisitsThatKeepFailingEndTheRunWithItsOwnCode) {
  HeadlessBackend input(Steps("tap 1 1\n"), dir_.string());
  Kiosk kiosk(input, Kiosk::Settings{});
  VisitLog log;
  std::string error;
  ASSERT_TRUE(log.Open((dir_ / "visits.log").string(), error)) << error;
  VisitSupervision s;
  s.failureLimit = 3;
  s.log = &log;
  testing::internal::CaptureStderr();
  int code = RunKioskVisits(input, kiosk, s, [](penlib::Backend&, VisitNotes&) { return 70; });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, kExitVisitsFailing);
  EXPECT_NE(err.find("cafe-orsa: 3 visits failed within 60 s (the last ended with exit code "
                     "70); the kiosk ends"),
            std::string::npos)
      << err;
  std::vector<std::string> lines = Lines(dir_ / "visits.log");
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_TRUE(Has(line, "\"ended\":\"crash\",\"exit\":70"));
}

}  // namespace
