// The kiosk's watch over its visits, each visit a process of its own: a visit that crashes or
// stops answering is said, logged and replaced by a fresh one; visits that keep failing end the
// run. The visits here are stand-ins for the program; the host's side is the real one.
#include "host/desktop/visits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "host/core/run_end.h"
#include "host/desktop/headless_backend.h"
#include "tests/host/script_steps.h"
#include "tests/support/pictures.h"
#include "tests/support/test_folder.h"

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

// Input on the real clock, as a window gives it: taps at their times (ms from the start), nothing
// in between, and at `endMs` the run ends as a closed window ends it.
class RealTimeInput : public HostBackend {
 public:
  RealTimeInput(std::vector<long> tapsAtMs, long endMs) : endMs_(endMs) {
    for (long at : tapsAtMs) {
      for (auto type : {penlib::InputEvent::Type::kPenDown, penlib::InputEvent::Type::kPenUp}) {
        penlib::InputEvent e;
        e.type = type;
        e.x = 100;
        e.y = 100;
        events_.push_back({at, e});
      }
    }
  }
  void Present(const uint8_t*, const penlib::PanelRect&) override {}
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
    const long start = Now();
    for (;;) {
      if (Due()) {
        event = events_[next_++].event;
        return true;
      }
      if (timeoutMs >= 0 && Now() - start >= timeoutMs) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  uint32_t NowMs() override { return static_cast<uint32_t>(Now()); }
  bool PollInput() override { return Due(); }

 private:
  long Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }
  bool Due() {
    if (Now() >= endMs_) EndRun(0);
    return next_ < events_.size() && events_[next_].atMs <= Now();
  }

  struct Timed {
    long atMs;
    penlib::InputEvent event;
  };
  std::vector<Timed> events_;
  size_t next_ = 0;
  long endMs_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Visits counted across their processes: each visit adds a byte to a file.
class VisitsTest : public testing::Test {
 protected:
  // Which visit this is, from 1 (called once in each visit's process).
  int NextVisit() {
    std::ofstream(dir_ / "count", std::ios::app) << 'v';
    return static_cast<int>(fs::file_size(dir_ / "count"));
  }

  // A visit like the program's: it waits for input for ever, presenting now and then.
  static int Serve(penlib::Backend& b) {
    std::vector<uint8_t> panel(penlib::kPanelBytes, 0);
    penlib::InputEvent e;
    for (;;) {
      b.Present(panel.data(), penlib::kWholePanel);
      b.WaitInput(e, -1);
    }
  }

  // Runs visits on `input` as a whole kiosk run (the run ends from inside the backend, so in a
  // process of its own), expecting `stderrPattern` in what it writes to standard error.
  void RunKiosk(HostBackend& input, Kiosk::Settings settings, VisitSupervision s,
                const VisitFunction& visit, const std::string& stderrPattern) {
    EXPECT_EXIT(
        {
          Kiosk kiosk(input, std::move(settings));
          VisitLog log;
          std::string error;
          if (!log.Open((dir_ / "visits.log").string(), error)) std::_Exit(99);
          s.log = &log;
          std::_Exit(RunKioskVisits(input, kiosk, s, visit) + 100);
        },
        testing::ExitedWithCode(0), stderrPattern);
  }

  // On virtual time: a script played headless.
  void RunDying(const std::string& script, VisitSupervision s, const VisitFunction& visit,
                const std::string& stderrPattern, Kiosk::Settings settings = {}) {
    HeadlessBackend input(Steps(script), dir_.string());
    RunKiosk(input, std::move(settings), s, visit, stderrPattern);
  }

  // In real time, as in a window (RealTimeInput).
  void RunInRealTime(std::vector<long> tapsAtMs, long endMs, VisitSupervision s,
                     Kiosk::Settings settings, const VisitFunction& visit,
                     const std::string& stderrPattern) {
    RealTimeInput input(tapsAtMs, endMs);
    RunKiosk(input, std::move(settings), s, visit, stderrPattern);
  }

  testing_support::TestFolder folder_{"visits"};
  fs::path dir_ = folder_.path();
};

// A visit waits for input nearly all the time. One that dies or is stopped while it waits is
// found at once: said, logged as failed (never as an idle reset), and replaced, so the next
// visitor's tap reaches the fresh visit whole. So is a visit stopped while busy.
TEST_F(VisitsTest, AVisitThatDiesOrIsStoppedWhileItWaitsIsReplacedAtOnce) {
  const struct {
    int sig;
    bool waiting;  // the signal comes while the visit waits for input (else while it is busy)
    long idleResetMs;
    const char* said;
    const char* logged;
  } cases[] = {
      {SIGSEGV, true, 120'000, "ended by signal 11 \\(Segmentation fault\\); a fresh visit starts",
       "\"ended\":\"crash\",\"signal\":11"},
      {SIGABRT, true, 120'000, "ended by signal 6", "\"ended\":\"crash\",\"signal\":6"},
      // Left alone, the idle reset would come first and say the visitor walked away.
      {SIGKILL, true, 700, "ended by signal 9", "\"ended\":\"crash\",\"signal\":9"},
      {SIGSTOP, true, 120'000, "was stopped by signal 19 \\(Stopped \\(signal\\)\\) and was ended",
       "\"ended\":\"hung\""},
      {SIGSTOP, false, 120'000, "was stopped by signal 19", "\"ended\":\"hung\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sig) + (c.waiting ? " while waiting" : " while busy"));
    fs::remove(dir_ / "count");
    fs::remove(dir_ / "visits.log");
    Kiosk::Settings settings;
    settings.idleResetMs = c.idleResetMs;
    // The first visitor taps at 0.2 s and the visit dies 0.1 s later; the next one taps at 1.2 s.
    RunInRealTime(
        {200, 1200}, 1600, VisitSupervision{}, settings,
        [this, &c](penlib::Backend& b, VisitNotes&) {
          if (NextVisit() == 1) {
            penlib::InputEvent e;
            b.WaitInput(e, -1);
            b.WaitInput(e, -1);
            int sig = c.sig;
            std::signal(sig, SIG_DFL);  // past any checker's own handler
            if (!c.waiting) {
              ::usleep(100'000);
              ::kill(::getpid(), sig);
              for (;;) ::pause();
            }
            std::thread([sig] {
              ::usleep(100'000);
              ::kill(::getpid(), sig);
            }).detach();
            b.WaitInput(e, -1);
          }
          return Serve(b);
        },
        std::string("cafe-orsa: the visit ") + c.said);
    std::vector<std::string> lines = Lines(dir_ / "visits.log");
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
    EXPECT_TRUE(Has(lines[0], c.logged)) << lines[0];
    EXPECT_TRUE(Has(lines[0], "\"inputs\":2")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "\"ended\":\"run end\"")) << lines[1];
    EXPECT_TRUE(Has(lines[1], "\"inputs\":2")) << lines[1];  // the next visitor's whole tap
  }
}

// The kiosk's clock runs whatever the visit does: a visit busy for ever after its visitor left
// (nobody touching, so no input waits for it) is ended once its idle reset is well past.
TEST_F(VisitsTest, AVisitBusyPastItsIdleResetIsEndedAndReplaced) {
  VisitSupervision s;
  s.lateMs = 300;
  Kiosk::Settings settings;
  settings.idleResetMs = 400;
  RunInRealTime(
      {100, 1500}, 1900, s, settings,
      [this](penlib::Backend& b, VisitNotes&) {
        if (NextVisit() == 1) {
          penlib::InputEvent e;
          b.WaitInput(e, -1);
          b.WaitInput(e, -1);
          for (;;) ::pause();
        }
        return Serve(b);
      },
      "cafe-orsa: the visit was still busy 0.3 s after its idle reset came due and was ended; a "
      "fresh visit starts");
  std::vector<std::string> lines = Lines(dir_ / "visits.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(Has(lines[0], "\"ended\":\"hung\"")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "\"inputs\":2")) << lines[1];
}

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

TEST_F(VisitsTest, TheHostShowsThePanelAsTheVisitDrewItFromItsChangedRectangles) {
  // The whole panel, then rectangles that start and end inside a byte, at the panel's edges
  // too: the host keeps each present's rectangle, and its snapshot is the visit's panel.
  std::vector<uint8_t> drawn(640 * 400);
  for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = (i * 2654435761u >> 13) & 1;
  const penlib::PanelRect rects[] = {{3, 5, 13, 9}, {627, 390, 640, 400}, {0, 0, 1, 1}};
  std::vector<std::vector<uint8_t>> presents{drawn};
  for (const penlib::PanelRect& r : rects) {
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) drawn[static_cast<size_t>(y) * 640 + x] ^= 1;
    }
    presents.push_back(drawn);
  }
  RunDying(
      "snapshot wire\nclose\n", VisitSupervision{},
      [&](penlib::Backend& b, VisitNotes&) {
        b.Present(test_pictures::PackPanel(presents[0]).data(), penlib::kWholePanel);
        for (size_t i = 0; i < std::size(rects); ++i) {
          b.Present(test_pictures::PackPanel(presents[i + 1]).data(), rects[i]);
        }
        penlib::InputEvent e;
        for (;;) b.WaitInput(e, -1);
        return 0;
      },
      "");
  test_pictures::Picture shot = test_pictures::ReadPng((dir_ / "wire.png").string());
  EXPECT_EQ(shot.pixels, drawn);
}

// One visit's trace cannot be written: the host says it once for the run, and every later
// visit that ends with QUIT is a visitor's QUIT, never a failure, however many come; the run
// ends with the output failure's code.
TEST_F(VisitsTest, AnOutputFailureOfOneVisitIsSaidOnceAndTheVisitsGoOn) {
  auto run = [this] {
    HeadlessBackend input(Steps("tap 1 1\ntap 2 2\ntap 3 3\ntap 4 4\ntap 5 5\ntap 6 6\nclose\n"),
                          dir_.string());
    Kiosk kiosk(input, Kiosk::Settings{});
    VisitLog log;
    std::string error;
    if (!log.Open((dir_ / "visits.log").string(), error)) std::_Exit(99);
    VisitSupervision s;
    s.log = &log;
    std::_Exit(RunKioskVisits(input, kiosk, s, [this](penlib::Backend& b, VisitNotes&) {
      NextVisit();
      penlib::InputEvent e;
      b.WaitInput(e, -1);
      NoteOutputFailure("cannot write the trace file 't': No space left on device");
      b.WaitInput(e, -1);
      return FinalExitCode(0);  // QUIT
    }));
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(kExitOutputFailed),
              "^cafe-orsa: cannot write the trace file 't': No space left on device\n$");
  std::vector<std::string> lines = Lines(dir_ / "visits.log");
  ASSERT_EQ(lines.size(), 7u);
  for (size_t i = 0; i < 6; ++i) EXPECT_TRUE(Has(lines[i], "\"ended\":\"quit\"")) << lines[i];
}

// An attract script that plays the demonstration to its QUIT is logged as the attract loop
// played, not as a visitor's QUIT.
TEST_F(VisitsTest, AnAttractPlayEndedByItsQuitIsLoggedAsAnAttractPlay) {
  RunDying(
      "wait 31000\ntap 7 7\nclose\n", VisitSupervision{},
      [](penlib::Backend& b, VisitNotes&) {
        penlib::InputEvent e;
        b.WaitInput(e, -1);
        return e.x == 9 ? 0 : Serve(b);  // the attract script's tap is QUIT
      },
      "", Kiosk::Settings{.attract = Steps("tap 9 9\n")});
  std::vector<std::string> lines = Lines(dir_ / "visits.log");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(Has(lines[0], "\"ended\":\"attract loop\"")) << lines[0];
  EXPECT_TRUE(Has(lines[1], "\"ended\":\"attract played\",\"attract\":true")) << lines[1];
  EXPECT_TRUE(Has(lines[2], "\"ended\":\"run end\"")) << lines[2];
}

// The headless player that takes every descriptor (of a few allowed) as the first visit
// starts and, with `giveBack`, gives them back the fourth time the host looks at the window
// while it waits. (Taken no sooner: the sanitizers' first look at each type needs a few.)
class WithoutDescriptors : public HeadlessBackend {
 public:
  WithoutDescriptors(const std::string& script, const fs::path& dir, bool giveBack)
      : HeadlessBackend(Steps(script), dir.string()), giveBack_(giveBack) {}
  void SetView(int) override {
    if (taken_.empty()) {
      struct rlimit few {};
      ::getrlimit(RLIMIT_NOFILE, &few);
      few.rlim_cur = 64;
      ::setrlimit(RLIMIT_NOFILE, &few);
      for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) taken_.push_back(fd);
    }
  }
  bool PollInput() override {
    if (giveBack_ && ++looks_ == 4) {
      for (int fd : taken_) ::close(fd);
    }
    return HeadlessBackend::PollInput();
  }

 private:
  bool giveBack_;
  int looks_ = 0;
  std::vector<int> taken_;
};

// No descriptor left for a visit's socket for a while: said once, tried again, and the visits
// go on once descriptors are free again; when none comes free, the run ends with its own code.
TEST_F(VisitsTest, AVisitThatCannotBeStartedForAWhileIsTriedAgain) {
  for (bool giveBack : {true, false}) {
    SCOPED_TRACE(giveBack);
    fs::remove(dir_ / "visits.log");
    auto run = [&] {
      VisitLog log;
      std::string error;
      if (!log.Open((dir_ / "visits.log").string(), error)) std::_Exit(99);
      WithoutDescriptors input("tap 1 1\nclose\n", dir_, giveBack);
      Kiosk kiosk(input, Kiosk::Settings{});
      VisitSupervision s;
      s.startRetryMs = 600;
      s.log = &log;
      std::_Exit(RunKioskVisits(input, kiosk, s,
                                [](penlib::Backend& b, VisitNotes&) { return Serve(b); }));
    };
    if (giveBack) {
      EXPECT_EXIT(run(), testing::ExitedWithCode(0),
                  "^cafe-orsa: cannot start a visit \\(socketpair: Too many open files\\); "
                  "trying again\n$");
      EXPECT_EQ(Lines(dir_ / "visits.log").size(), 1u);
    } else {
      EXPECT_EXIT(run(), testing::ExitedWithCode(kExitNoVisitStarts),
                  "trying again\ncafe-orsa: no visit could be started for 0.6 s \\(socketpair: "
                  "Too many open files\\); the kiosk ends\n$");
    }
  }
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
