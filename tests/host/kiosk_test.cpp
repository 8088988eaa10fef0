// The kiosk's rules on virtual time: idle reset, the attract loop stopped by a tap, and whole
// kiosk runs of the program (a fresh visit after QUIT and after a spell without input).
#include "host/core/kiosk.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "host/desktop/headless_backend.h"
#include "tests/host/script_steps.h"
#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;
using T = penlib::InputEvent::Type;
using R = Kiosk::Result;

using host_test::Steps;

// The headless player, noting the view turns asked of it that change the view.
class Input : public HeadlessBackend {
 public:
  explicit Input(const std::string& text) : HeadlessBackend(Steps(text), ".") {}
  void SetView(int quarters) override {
    if (quarters != view) views.push_back(quarters);
    view = quarters;
  }
  int view = 0;
  std::vector<int> views;
};

struct Got {
  R result;
  T type = T::kNone;
  int x = 0;
  uint32_t at = 0;
};

Got Wait(Kiosk& k, Input& in, int timeoutMs = -1) {
  penlib::InputEvent e;
  R r = k.WaitInput(e, timeoutMs);
  return Got{r, r == R::kEvent ? e.type : T::kNone, e.x, in.NowMs()};
}

TEST(Kiosk, AVisitWithInputStartsAgainAfterTheIdleTime) {
  Input in("tap 10 10\nwait 130000\ntap 20 20\n");
  Kiosk k(in, Kiosk::Settings{});
  k.StartVisit();
  EXPECT_EQ(Wait(k, in).type, T::kPenDown);
  EXPECT_EQ(Wait(k, in).type, T::kPenUp);
  // The library's own limits are kept while the idle time runs.
  Got g = Wait(k, in, 1000);
  EXPECT_EQ(g.result, R::kTimeout);
  EXPECT_EQ(g.at, 1020u);
  g = Wait(k, in);
  EXPECT_EQ(g.result, R::kRestart);
  EXPECT_EQ(g.at, 20u + 120'000u);
  // The fresh visit is at its introduction: it waits untouched for as long as it takes.
  k.StartVisit();
  g = Wait(k, in);
  EXPECT_EQ(g.type, T::kPenDown);
  EXPECT_EQ(g.x, 20);
  EXPECT_EQ(g.at, 130'030u);
}

TEST(Kiosk, EveryFreshVisitStartsUpright) {
  // The visitor turned the view (F8, F9 where the stand allows them); the next visit, after the
  // idle time or QUIT, starts upright.
  Input in("tap 1 1\nwait 130000\ntap 2 2\n");
  Kiosk k(in, Kiosk::Settings{});
  k.StartVisit();
  EXPECT_EQ(Wait(k, in).type, T::kPenDown);
  in.SetView(2);
  EXPECT_EQ(Wait(k, in).type, T::kPenUp);
  EXPECT_EQ(Wait(k, in).result, R::kRestart);
  EXPECT_EQ(k.restart(), Kiosk::Restart::kIdle);
  k.StartVisit();
  EXPECT_EQ(in.view, 0);
  in.SetView(1);
  k.StartVisit();  // after QUIT
  EXPECT_EQ(in.view, 0);
  EXPECT_EQ(in.views, (std::vector<int>{2, 0, 1, 0}));
}

TEST(Kiosk, TheIdleTimeCountsFromTheLastInput) {
  Input in("tap 1 1\nwait 100000\ntap 2 2\nwait 100000\ntap 3 3\nwait 200000\n");
  Kiosk::Settings s;
  s.idleResetMs = 110'000;
  Kiosk k(in, s);
  k.StartVisit();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Wait(k, in).result, R::kEvent) << i;
  EXPECT_EQ(Wait(k, in).result, R::kRestart);
}

TEST(Kiosk, TheAttractLoopPlaysAndTheFirstTouchEndsIt) {
  // Nobody comes for 40 s; then a tap (swallowed: it only stops the attract loop) and a tap
  // that the fresh visit gets.
  Input in("wait 40000\ntap 5 5\ntap 6 6\n");
  Kiosk::Settings s;
  s.attract = Steps("view 180\ntap 100 100\nwait 20000\ntap 200 200\n");
  Kiosk k(in, s);
  k.StartVisit();
  Got g = Wait(k, in);
  EXPECT_EQ(g.result, R::kRestart);  // the untouched introduction goes over to the attract loop
  EXPECT_EQ(g.at, 30'000u);
  EXPECT_EQ(k.restart(), Kiosk::Restart::kAttract);
  k.StartVisit();
  EXPECT_TRUE(k.attracting());
  g = Wait(k, in);
  EXPECT_EQ(g.type, T::kPenDown);
  EXPECT_EQ(g.x, 100);
  EXPECT_EQ(g.at, 30'010u);
  EXPECT_EQ(in.views, std::vector<int>{2});
  EXPECT_EQ(Wait(k, in).type, T::kPenUp);
  EXPECT_EQ(Wait(k, in, 500).result, R::kTimeout);  // within the attract script's wait
  g = Wait(k, in);
  EXPECT_EQ(g.result, R::kRestart);  // the tap at 40 s
  EXPECT_EQ(g.at, 40'010u);
  EXPECT_EQ(k.restart(), Kiosk::Restart::kAttractStopped);
  EXPECT_EQ(in.views, (std::vector<int>{2, 0}));  // the fresh visit is upright
  k.StartVisit();
  EXPECT_FALSE(k.attracting());
  g = Wait(k, in);
  EXPECT_EQ(g.type, T::kPenDown);
  EXPECT_EQ(g.x, 6);
}

TEST(Kiosk, AnAttractScriptPlayedToItsEndStartsAFreshVisit) {
  Input in("wait 100000\ntap 1 1\n");
  Kiosk::Settings s;
  s.attract = Steps("tap 100 100\n");
  s.attractAfterMs = 1000;
  Kiosk k(in, s);
  k.StartVisit();
  EXPECT_EQ(Wait(k, in).result, R::kRestart);
  k.StartVisit();
  EXPECT_EQ(Wait(k, in).type, T::kPenDown);
  EXPECT_EQ(Wait(k, in).type, T::kPenUp);
  EXPECT_EQ(Wait(k, in).result, R::kRestart);
  EXPECT_EQ(k.restart(), Kiosk::Restart::kAttractEnded);
  k.StartVisit();
  EXPECT_FALSE(k.attracting());
  Got g = Wait(k, in);
  EXPECT_EQ(g.result, R::kRestart);  // and after a while the attract loop again
  EXPECT_EQ(g.at, 2020u);
  k.StartVisit();
  EXPECT_TRUE(k.attracting());
}

// Whole kiosk runs of the program, headless.

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct KioskRun {
  fs::path dir;
  int exitCode = -1;
  std::string err;
};

KioskRun RunKiosk(const std::string& name, const std::string& scriptText,
                  const std::string& extra = "", const std::string& env = "") {
  KioskRun run;
  run.dir = fs::temp_directory_path() / ("orsa-kiosk-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(run.dir);
  fs::create_directories(run.dir);
  std::ofstream(run.dir / "visit.script") << scriptText;
  auto r = testing_support::RunCommand(env + " " + ORSA_PROGRAM +
                                       " --headless --kiosk --date 1990-03-15 --script " +
                                       (run.dir / "visit.script").string() + " --snapshots " +
                                       run.dir.string() + " " + extra + " 2>&1 >/dev/null");
  run.exitCode = r.exitCode;
  run.err = r.output;
  return run;
}

TEST(KioskProgram, AfterQuitAFreshVisitStartsFromTheIntroduction) {
  std::string tour = ReadFile(fs::path(ORSA_SOURCE_DIR) / "examples" / "tour.script");
  ASSERT_FALSE(tour.empty());
  KioskRun run = RunKiosk("quit", tour + "\nwait 1000\nsnapshot after-quit\nclose\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string intro = ReadFile(run.dir / "01-intro.png");
  ASSERT_FALSE(intro.empty());
  EXPECT_EQ(ReadFile(run.dir / "after-quit.png"), intro);
  EXPECT_NE(ReadFile(run.dir / "15-final.png"), intro);
  fs::remove_all(run.dir);
}

// A trace that cannot be written at all: said once, and six visits played to their QUIT are
// six visitors' QUITs, not failures that end the kiosk; the run ends with the output's code.
TEST(KioskProgram, AnOutputThatFailsIsSaidOnceAndTheVisitsGoOn) {
  std::string tour = ReadFile(fs::path(ORSA_SOURCE_DIR) / "examples" / "tour.script");
  ASSERT_FALSE(tour.empty());
  std::string six;
  for (int i = 0; i < 6; ++i) six += tour + "\nwait 1000\n";
  const fs::path log = fs::temp_directory_path() / ("orsa-kiosk-log-" + std::to_string(::getpid()));
  fs::remove(log);
  KioskRun run = RunKiosk("full", six + "close\n", "--trace /dev/full --visit-log " + log.string());
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(run.err,
            "cafe-orsa: cannot write the trace file '/dev/full': No space left on device\n");
  const std::string lines = ReadFile(log);
  size_t quits = 0;
  for (size_t at = 0; (at = lines.find("\"ended\":\"quit\"", at)) != std::string::npos; ++at)
    ++quits;
  EXPECT_EQ(quits, 6u) << lines;
  EXPECT_EQ(lines.find("crash"), std::string::npos) << lines;
  fs::remove(log);
  fs::remove_all(run.dir);
}

TEST(KioskProgram, AVisitLeftAloneStartsAgainWithAFreshOrder) {
  // Left-hand mode and a dish ticked, then nobody for 30 s: the visit starts again, upright.
  KioskRun run = RunKiosk("idle",
                          "snapshot intro\n"
                          "tap 200 150\n"  // the left hand
                          "wait 500\n"
                          "snapshot left-hand\n"
                          "wait 29000\n"
                          "snapshot not-yet\n"
                          "wait 1100\n"
                          "snapshot reset\n"
                          "close\n",
                          "--idle-reset 30");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string intro = ReadFile(run.dir / "intro.png");
  ASSERT_FALSE(intro.empty());
  EXPECT_NE(ReadFile(run.dir / "left-hand.png"), intro);
  EXPECT_NE(ReadFile(run.dir / "not-yet.png"), intro);
  EXPECT_EQ(ReadFile(run.dir / "reset.png"), intro);
  fs::remove_all(run.dir);
}

TEST(KioskProgram, TheAttractLoopPlaysUntilATapHandsAFreshVisitToTheVisitor) {
  fs::path attract =
      fs::temp_directory_path() / ("orsa-attract-script-" + std::to_string(::getpid()));
  // The recorded visit: the right hand, on to the instructions, then a long look.
  std::ofstream(attract) << "tap 400 150\ntap 321 372\nwait 20000\ntap 321 372\n";
  KioskRun run = RunKiosk("attract",
                          "snapshot intro\n"
                          "wait 32000\n"  // untouched for 30 s: the attract loop plays
                          "snapshot attract\n"
                          "tap 100 100\n"  // stops it; the tap itself goes to nobody
                          "wait 500\n"
                          "snapshot after-touch\n"
                          "close\n",
                          "--attract " + attract.string());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string intro = ReadFile(run.dir / "intro.png");
  ASSERT_FALSE(intro.empty());
  std::string playing = ReadFile(run.dir / "attract.png");
  ASSERT_FALSE(playing.empty());
  EXPECT_NE(playing, intro);
  EXPECT_EQ(ReadFile(run.dir / "after-touch.png"), intro);
  fs::remove_all(run.dir);
  fs::remove(attract);
}

// A stand's unit is Type=notify with a watchdog (host.md, "A stand"): the service manager's
// side of the protocol, a datagram socket, gets READY=1 once the first page is shown, WATCHDOG=1
// from the host's loop, and a STATUS= line of the day's visits as each ends.
TEST(KioskProgram, TellsTheServiceManagerItIsReadyAliveAndItsVisits) {
  fs::path socketPath =
      fs::temp_directory_path() / ("orsa-notify-" + std::to_string(::getpid()) + ".socket");
  fs::remove(socketPath);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The manager reads as it goes (a datagram socket queues only a few).
  std::vector<std::string> said;
  std::thread reader([fd, &said] {
    char message[512];
    for (ssize_t n; (n = ::recv(fd, message, sizeof message, 0)) > 0;) {
      if (std::string(message, static_cast<size_t>(n)) == "end") break;
      said.emplace_back(message, static_cast<size_t>(n));
    }
  });
  std::string tour = ReadFile(fs::path(ORSA_SOURCE_DIR) / "examples" / "tour.script");
  KioskRun run = RunKiosk("notify", tour + "\nwait 1000\nclose\n", "",
                          "NOTIFY_SOCKET=" + socketPath.string() + " WATCHDOG_USEC=1");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ::sendto(fd, "end", 3, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  reader.join();
  ::close(fd);
  fs::remove(socketPath);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said[0], "READY=1");
  EXPECT_EQ(std::count(said.begin(), said.end(), "READY=1"), 1);
  EXPECT_GT(std::count(said.begin(), said.end(), "WATCHDOG=1"), 1);
  std::vector<std::string> status;
  std::copy_if(said.begin(), said.end(), std::back_inserter(status),
               [](const std::string& m) { return m.rfind("STATUS=", 0) == 0; });
  ASSERT_EQ(status.size(), 1u);  // the tour's visit; the second ended with the run
  // "... the last ended at HH:MM (quit)", the local time.
  const std::string start = "STATUS=1 visit today, 0 failed; the last ended at ";
  EXPECT_EQ(status[0].rfind(start, 0), 0u) << status[0];
  EXPECT_EQ(status[0].size(), start.size() + 12) << status[0];
  EXPECT_EQ(status[0].substr(start.size() + 2, 1), ":") << status[0];
  EXPECT_EQ(status[0].substr(start.size() + 5), " (quit)") << status[0];
}

TEST(KioskProgram, KioskAndReplayOptionsAreChecked) {
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--idle-reset 60", "--idle-reset goes with --kiosk"},
      {"--kiosk --idle-reset 5", "--idle-reset takes whole seconds from 10 to 86400, not '5'"},
      {"--kiosk --attract /no/such/file", "/no/such/file: cannot read the script"},
      {"--speed 20", "--speed takes a number from 0.1 to 10, not '20'"},
      {"--speed fast", "--speed takes a number from 0.1 to 10, not 'fast'"},
  };
  for (const auto& c : cases) {
    auto r = testing_support::RunCommand(std::string(ORSA_PROGRAM) + " --headless --script " +
                                         ORSA_SOURCE_DIR + "/examples/tour.script " + c.args +
                                         " 2>&1 >/dev/null </dev/null");
    EXPECT_EQ(r.exitCode, 2) << c.args;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
}

}  // namespace
