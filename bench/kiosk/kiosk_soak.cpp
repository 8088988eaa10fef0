// A soak of the kiosk on virtual time: the real program, library and host run visit after
// visit, each in its own process, fed by random gestures (taps and strokes anywhere), visitors
// who walk away (idle resets), tours to QUIT, and empty spells in which the attract loop plays;
// every Nth visit is killed (SIGSEGV, SIGKILL, SIGABRT in turn) while it waits for its first
// input, as a visit waits nearly all the time. It reports how long each took to be replaced by
// a fresh visit on the introduction, the host's memory from visit 1,000 on, and whether the
// visit log holds exactly one readable line per visit, each killed visit a crash.
//
//   kiosk_soak [--visits N] [--crash-every N] [--seed N] [--log FILE]
//
// (default 100,000 visits, a crash every 1,000). It ends with exit code 0 when every goal was
// met (every killed visit replaced, and from 1,000 visits on within 1 s, the host's memory
// within 1 MB of what it was at visit 1,000, one readable log line per visit, as many crashes
// logged as visits killed), 1 otherwise.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <string>

#include "app/startup.h"
#include "host/core/kiosk.h"
#include "host/core/run_end.h"
#include "host/core/visit_log.h"
#include "host/desktop/visits.h"
#include "penlib/penlib.h"
#include "tools/visits/visits_summary.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shared between the host and its visits' processes.
struct Shared {
  std::atomic<long> visits{0};           // visits started (counted by the visits themselves)
  std::atomic<pid_t> toKill{0};          // a visit waiting for input that is to be killed
  std::atomic<long> crashedVisit{0};     // the visit that was killed last
  std::atomic<int64_t> crashedAtNs{0};   // when, on the steady clock
  std::atomic<uint32_t> crashedAtMs{0};  // when, on the backend's virtual clock
};
Shared* shared = nullptr;

struct Settings {
  long visits = 100'000;
  long crashEvery = 1'000;
  unsigned seed = 1;
  std::string log = "kiosk-soak-visits.log";
};

long RssKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The tablet's input, made up as it goes: what visitors do, on virtual time.
class SoakBackend : public HostBackend {
 public:
  SoakBackend(const Settings& s) : settings_(s), random_(s.seed) {}

  void Present(const uint8_t*, const penlib::PanelRect&) override {
    // The first panel of a fresh visit after a crash: the crash has been made good.
    long visit = shared->visits.load();
    if (visit != presentedVisit_) {
      presentedVisit_ = visit;
      long crashed = shared->crashedVisit.load();
      if (crashed != 0 && visit == crashed + 1) {
        double realMs =
            static_cast<double>(Clock::now().time_since_epoch().count() - shared->crashedAtNs) /
            1e6;
        double virtualMs = static_cast<double>(static_cast<uint32_t>(now_) - shared->crashedAtMs);
        maxRestartRealMs = std::max(maxRestartRealMs, realMs);
        maxRestartVirtualMs = std::max(maxRestartVirtualMs, virtualMs);
        ++restarts;
      }
      if (visit == 1000) rssAt1000 = RssKb();
      if (visit >= 1000) rssMax = std::max(rssMax, RssKb());
      if (visit % 10'000 == 0) {
        std::fprintf(stderr, "kiosk_soak: visit %ld, host RSS %ld kB\n", visit, RssKb());
      }
    }
  }

  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
    if (shared->visits.load() > settings_.visits) EndRun(0);  // the last visit ends with the run
    if (pid_t visit = shared->toKill.exchange(0)) Kill(visit);
    long budget = timeoutMs;
    for (;;) {
      if (items_.empty()) Plan();
      Item& next = items_.front();
      if (next.waitMs > 0) {
        long pass = budget < 0 ? next.waitMs : std::min(budget, next.waitMs);
        now_ += pass;
        next.waitMs -= pass;
        if (budget >= 0) budget -= pass;
        if (next.waitMs > 0) return false;
        items_.pop_front();
        continue;
      }
      event = next.event;
      items_.pop_front();
      now_ += 10;
      return true;
    }
  }

  uint32_t NowMs() override { return static_cast<uint32_t>(now_); }
  bool PollInput() override { return !items_.empty() && items_.front().waitMs == 0; }

  long killed = 0;
  double maxRestartRealMs = 0;
  double maxRestartVirtualMs = 0;
  long restarts = 0;
  long rssAt1000 = -1;
  long rssMax = -1;

 private:
  // The visit dies while the host waits for input on its behalf; the wait goes on once it has
  // died (on virtual time the death takes no time, and the host is to notice it before it
  // answers).
  void Kill(pid_t visit) {
    static const int kSignals[] = {SIGSEGV, SIGKILL, SIGABRT};
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(visit), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0) {
      return;  // it has ended already
    }
    shared->crashedAtMs = static_cast<uint32_t>(now_);
    shared->crashedAtNs = Clock::now().time_since_epoch().count();
    shared->crashedVisit = shared->visits.load();
    ::kill(visit, kSignals[killed++ % 3]);
    ::waitid(P_PID, static_cast<id_t>(visit), &info, WEXITED | WNOWAIT);
  }

  struct Item {
    long waitMs = 0;  // a wait, or (0) an event
    penlib::InputEvent event;
  };

  void Wait(long ms) { items_.push_back(Item{ms, {}}); }
  void Pen(penlib::InputEvent::Type type, int x, int y) {
    Item i;
    i.event.type = type;
    i.event.x = x;
    i.event.y = y;
    items_.push_back(i);
  }
  void Tap(int x, int y) {
    Pen(penlib::InputEvent::Type::kPenDown, x, y);
    Pen(penlib::InputEvent::Type::kPenUp, x, y);
  }
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  // What the next person at the stand does.
  void Plan() {
    int what = Uniform(0, 99);
    if (what < 60) {
      // Taps and strokes anywhere, then walks away: the idle reset.
      for (int n = Uniform(1, 25); n > 0; --n) {
        Wait(Uniform(100, 3000));
        if (Uniform(0, 2) == 0) {
          int x = Uniform(0, 639), y = Uniform(0, 399);
          Pen(penlib::InputEvent::Type::kPenDown, x, y);
          for (int k = Uniform(2, 8); k > 0; --k) {
            x = std::clamp(x + Uniform(-30, 30), 0, 639);
            y = std::clamp(y + Uniform(-30, 30), 0, 399);
            Pen(penlib::InputEvent::Type::kPenMove, x, y);
          }
          Pen(penlib::InputEvent::Type::kPenUp, x, y);
        } else {
          Tap(Uniform(0, 639), Uniform(0, 399));
        }
      }
      Wait(121'000);
    } else if (what < 75) {
      // The whole way to QUIT.
      static const int kTour[][2] = {{400, 150}, {321, 372}, {321, 372}, {450, 250}, {60, 98},
                                     {321, 372}, {60, 250},  {365, 170}, {321, 372}, {321, 372},
                                     {321, 372}, {321, 372}, {129, 372}};
      for (const auto& p : kTour) {
        Wait(Uniform(200, 1500));
        Tap(p[0], p[1]);
      }
      Wait(1000);
    } else {
      // Nobody comes for a while: the attract loop plays, maybe more than once.
      Wait(Uniform(31'000, 90'000));
    }
  }

  Settings settings_;
  std::mt19937 random_;
  std::deque<Item> items_;
  long now_ = 0;
  long presentedVisit_ = -1;
};

// The library's backend inside a visit that is killed while it first waits for input, the
// introduction shown: the host's backend kills it.
class CrashingBackend : public penlib::Backend {
 public:
  CrashingBackend(penlib::Backend& inner, bool crash) : inner_(inner), crash_(crash) {}
  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override {
    inner_.Present(panel, changed);
  }
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
    if (crash_) {
      crash_ = false;
      // Past any checker's own handlers.
      std::signal(SIGSEGV, SIG_DFL);
      std::signal(SIGABRT, SIG_DFL);
      shared->toKill = ::getpid();
    }
    return inner_.WaitInput(event, timeoutMs);
  }
  uint32_t NowMs() override { return inner_.NowMs(); }
  void OrientationSet(int orientation) override { inner_.OrientationSet(orientation); }
  void NoteHandwritingEntry(uint16_t fieldId, bool taken) override {
    inner_.NoteHandwritingEntry(fieldId, taken);
  }

 private:
  penlib::Backend& inner_;
  bool crash_;
};

CallObserver* observer = nullptr;

bool ParseArgs(int argc, char** argv, Settings& s) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--visits") {
      s.visits = std::atol(argv[i + 1]);
    } else if (a == "--crash-every") {
      s.crashEvery = std::atol(argv[i + 1]);
    } else if (a == "--seed") {
      s.seed = static_cast<unsigned>(std::atol(argv[i + 1]));
    } else if (a == "--log") {
      s.log = argv[i + 1];
    } else {
      return false;
    }
  }
  return (argc % 2) == 1 && s.visits > 0 && s.crashEvery > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseArgs(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: kiosk_soak [--visits N] [--crash-every N] [--seed N] [--log FILE]\n");
    return 2;
  }
  void* memory =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return 1;
  shared = new (memory) Shared;
  ::unlink(settings.log.c_str());
  VisitLog log;
  std::string error;
  if (!log.Open(settings.log, error)) {
    std::fprintf(stderr, "kiosk_soak: cannot write %s (%s)\n", settings.log.c_str(), error.c_str());
    return 1;
  }
  SoakBackend backend(settings);
  Kiosk::Settings kioskSettings;
  kioskSettings.attract = script::Script();
  // The attract loop: a short walk through the first pages.
  for (const char* line :
       {"tap 400 150", "wait 3000", "tap 321 372", "wait 8000", "tap 321 372", "wait 8000"}) {
    auto commands = script::Parse(line, "attract", error);
    for (const script::Command& c : *commands) kioskSettings.attract->Add(c);
  }
  Kiosk kiosk(backend, std::move(kioskSettings));
  VisitSupervision supervision;
  supervision.log = &log;
  // As on the desktop: the host looks at the visit every 50 ms (here of virtual time) while it
  // waits on the visit's behalf.
  supervision.watchMs = 50;
  // A crash every N visits is what a long show may meet; no more than that in a minute.
  auto started = Clock::now();
  AddRunEndHook([&] {
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    long visits = shared->visits.load();
    long lines = 0, readable = 0, crashes = 0;
    std::ifstream in(settings.log);
    for (std::string line; std::getline(in, line);) {
      ++lines;
      visits::Visit v;
      if (visits::ParseVisit(line, v)) {
        ++readable;
        if (v.ended == "crash") ++crashes;
      }
    }
    long expectedCrashes = visits / settings.crashEvery;
    // Replaced within 1 s of real time; the tablet's (virtual) time is told beside it. A short
    // soak (a test) only counts them.
    bool restartsOk = backend.killed == expectedCrashes && backend.restarts == expectedCrashes &&
                      (visits < 1000 || backend.maxRestartRealMs <= 1000);
    long growthKb = backend.rssMax - backend.rssAt1000;
    bool memoryOk = visits < 1000 || growthKb <= 1024;
    bool logOk = lines == visits && readable == lines && crashes == expectedCrashes;
    std::printf("visits: %ld in %.1f s (%.2f ms a visit)\n", visits, seconds,
                1000 * seconds / static_cast<double>(visits));
    std::printf(
        "crashes: %ld visits killed while waiting, %ld logged as crashes, %ld replaced; slowest "
        "replacement %.1f ms real, %.0f ms of virtual time\n",
        backend.killed, crashes, backend.restarts, backend.maxRestartRealMs,
        backend.maxRestartVirtualMs);
    std::printf("host memory: %ld kB at visit 1,000, at most %ld kB after (%+ld kB)\n",
                backend.rssAt1000, backend.rssMax, growthKb);
    std::printf("visit log: %ld lines, %ld readable, for %ld visits\n", lines, readable, visits);
    std::printf("%s\n", restartsOk && memoryOk && logOk ? "all goals met" : "GOALS NOT MET");
    std::fflush(stdout);
    ::_exit(restartsOk && memoryOk && logOk ? 0 : 1);
  });
  char* programArgs[] = {argv[0], nullptr};
  int code = RunKioskVisits(
      backend, kiosk, supervision, [&](penlib::Backend& visitBackend, VisitNotes& notes) {
        long visit = ++shared->visits;
        CallObserver visitObserver(notes);
        observer = &visitObserver;
        CrashingBackend crashing(visitBackend, visit % settings.crashEvery == 0);
        ObservedBackend observed(crashing, nullptr, &notes, nullptr);
        penlib::Config config;
        config.backend = &observed;
        config.watch = [](const penlib::PerformedCall& call) { observer->Call(call); };
        penlib::Install(0x60, config);
        return OrsaMain(1, programArgs) & 0xFF;
      });
  std::fprintf(stderr, "kiosk_soak: the kiosk ended with exit code %d\n", code);
  EndRun(code);
}
