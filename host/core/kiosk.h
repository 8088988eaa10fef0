// The kiosk: a demonstration left alone on a stand. A visit starts again after QUIT, after a
// spell without input, and, with an attract script, a recorded visit plays while nobody
// touches the panel. The rules run on the backend's clock (virtual time without a window), so
// they are the same in a window and in a headless run. The class knows nothing of processes:
// whoever runs the visits (a process each on the desktop, the page's own loop on the web) asks
// it for each visit's input and starts a fresh visit when it says kRestart.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/core/host_backend.h"
#include "host/core/script.h"
#include "host/core/visit_log.h"

class Kiosk {
 public:
  struct Settings {
    long idleResetMs = 120'000;
    // With an attract script: how long an untouched introduction waits before it plays.
    long attractAfterMs = 30'000;
    std::optional<script::Script> attract;
  };

  Kiosk(HostBackend& input, Settings settings);

  // A new visit begins: the program's entry runs afresh, and the view is turned upright. An
  // attract visit gets its input from the attract script (the user's first touch ends it).
  void StartVisit();
  bool attracting() const { return attracting_; }
  // Whether the visit has had input of the user's.
  bool touched() const { return touched_; }

  enum class Result { kEvent, kTimeout, kRestart };
  // The input the current visit gets, as the library's WaitInput would: an event, the time ran
  // out, or the visit is over and a fresh one starts (kRestart).
  Result WaitInput(penlib::InputEvent& event, int timeoutMs);

  // Why the last kRestart came: the idle time ran out, an untouched introduction went over
  // to the attract loop, the attract script was played to its end, or a touch stopped it.
  enum class Restart { kIdle, kAttract, kAttractEnded, kAttractStopped };
  Restart restart() const { return restart_; }

  // When, on the backend's clock, a visit that waits for input gets kRestart if nothing comes:
  // its idle reset (touched()), or an untouched introduction's turn for the attract loop. None
  // for the attract loop itself, or an untouched visit without an attract script.
  std::optional<uint32_t> RestartDue() const;

 private:
  class AttractSink;
  Result WaitUser(penlib::InputEvent& event, int timeoutMs);
  Result WaitAttract(penlib::InputEvent& event, int timeoutMs);
  // Takes one event of the user's; false when it is swallowed (the rest of the press that
  // stopped the attract loop).
  bool Take(const penlib::InputEvent& event);
  void EndAttract();

  HostBackend& input_;
  Settings settings_;
  bool attracting_ = false;
  bool attractNext_ = false;
  bool touched_ = false;     // the visit had input
  bool swallowing_ = false;  // the pen that stopped the attract loop is still down
  uint32_t visitStart_ = 0;
  uint32_t lastInput_ = 0;
  script::Pacer attract_;
  Restart restart_ = Restart::kIdle;
};

// How the visits are watched where each runs in a process of its own (RunKioskVisits).
class StandMetrics;

struct VisitSupervision {
  // Failed visits (a crash, an exit code but 0, a hang) counted on the backend's clock: this
  // many within failureWindowMs end the run with kExitVisitsFailing.
  int failureLimit = 5;
  long failureWindowMs = 60'000;
  // A visit that has asked for no input for this long (real time) while input waits for it is
  // ended and replaced.
  long hangMs = 15'000;
  // A visit still busy this long after its kiosk's restart came due (Kiosk::RestartDue, on the
  // backend's clock) is ended and replaced: the idle reset and the attract loop come whatever
  // the visit does.
  long lateMs = 2'000;
  // The longest the host waits for input on a visit's behalf in one piece, so that a visit
  // that dies or is stopped meanwhile is found at once; 0: in one piece (virtual time, which
  // passes at once).
  int watchMs = 50;
  // A visit's process that cannot be started for a while (no process or descriptor to be had)
  // is tried again for this long (real time) before the run ends with kExitNoVisitStarts.
  long startRetryMs = 60'000;
  VisitLog* log = nullptr;          // one line per visit when set
  StandMetrics* metrics = nullptr;  // counted after each visit when set
};

// Runs one visit in the child: the library's backend and where the visit's notes go; returns
// the visit's exit code.
using VisitFunction = std::function<int(penlib::Backend& backend, VisitNotes& notes)>;
