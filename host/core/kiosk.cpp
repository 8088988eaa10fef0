// The kiosk's rules in motion: a visit's input passed through until the idle or attract deadline,
// the attract script played while its first touch or key is watched for, and the press that
// stopped it swallowed. Driven by the desktop's visits loop, the web page's loop and the tests.
#include "host/core/kiosk.h"

#include <algorithm>

namespace {

// Milliseconds from `now` to `then` (negative when past), across the clock's wrap.
long Until(uint32_t then, uint32_t now) {
  return static_cast<int32_t>(then - now);
}

}  // namespace

Kiosk::Kiosk(HostBackend& input, Settings settings)
    : input_(input), settings_(std::move(settings)) {}

void Kiosk::StartVisit() {
  attracting_ = attractNext_ && settings_.attract.has_value();
  attractNext_ = false;
  touched_ = false;
  visitStart_ = input_.NowMs();
  lastInput_ = visitStart_;
  input_.SetView(0);  // every visit starts upright, whatever the last one did
  if (attracting_) {
    attract_ = script::Pacer(*settings_.attract);
  }
}

Kiosk::Result Kiosk::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  return attracting_ ? WaitAttract(event, timeoutMs) : WaitUser(event, timeoutMs);
}

bool Kiosk::Take(const penlib::InputEvent& event) {
  if (swallowing_) {
    if (event.type == penlib::InputEvent::Type::kPenUp) swallowing_ = false;
    return event.type == penlib::InputEvent::Type::kKey;
  }
  return true;
}

std::optional<uint32_t> Kiosk::RestartDue() const {
  // A visit that had input starts again after the idle time; an untouched one (it is at its
  // introduction) only goes over to the attract loop when there is one.
  if (attracting_) return std::nullopt;
  if (touched_) return lastInput_ + static_cast<uint32_t>(settings_.idleResetMs);
  if (settings_.attract) return visitStart_ + static_cast<uint32_t>(settings_.attractAfterMs);
  return std::nullopt;
}

Kiosk::Result Kiosk::WaitUser(penlib::InputEvent& event, int timeoutMs) {
  uint32_t start = input_.NowMs();
  for (;;) {
    uint32_t now = input_.NowMs();
    const std::optional<uint32_t> deadline = RestartDue();
    if (deadline && Until(*deadline, now) <= 0) {
      attractNext_ = !touched_;
      restart_ = touched_ ? Restart::kIdle : Restart::kAttract;
      return Result::kRestart;
    }
    long limit = -1;
    if (timeoutMs >= 0) limit = std::max(0L, timeoutMs - static_cast<long>(now - start));
    if (deadline)
      limit = limit < 0 ? Until(*deadline, now) : std::min(limit, Until(*deadline, now));
    penlib::InputEvent e;
    bool got = input_.WaitInput(e, static_cast<int>(std::min(limit, long{INT32_MAX})));
    if (got) {
      if (!Take(e)) continue;
      touched_ = true;
      lastInput_ = input_.NowMs();
      event = e;
      return Result::kEvent;
    }
    now = input_.NowMs();
    if (deadline && Until(*deadline, now) <= 0) continue;
    if (timeoutMs >= 0 && static_cast<long>(now - start) >= timeoutMs) return Result::kTimeout;
  }
}

void Kiosk::EndAttract() {
  // The attract loop may have turned the view; a fresh visit starts upright.
  input_.SetView(0);
  attracting_ = false;
}

// The attract script's steps: its sleeps watch for the user's input (the first touch or key
// ends the attract loop, and the press that made it is not given to the fresh visit), its view
// turns turn the view, its snapshots are not wanted, and its close ends it.
class Kiosk::AttractSink final : public script::Sink {
 public:
  AttractSink(Kiosk& kiosk, int timeoutMs)
      : kiosk_(kiosk), timeoutMs_(timeoutMs), start_(kiosk.input_.NowMs()) {}

  uint32_t ClockMs() override { return kiosk_.input_.NowMs(); }
  Woke Sleep(uint32_t untilMs, bool) override {
    HostBackend& input = kiosk_.input_;
    uint32_t now = input.NowMs();
    long limit = Until(untilMs, now);
    if (timeoutMs_ >= 0) {
      limit = std::min(limit, std::max(0L, timeoutMs_ - static_cast<long>(now - start_)));
    }
    penlib::InputEvent e;
    if (input.WaitInput(e, static_cast<int>(limit))) {
      if (e.type == penlib::InputEvent::Type::kPenDown) kiosk_.swallowing_ = true;
      return e.type == penlib::InputEvent::Type::kPenDown ||
                     e.type == penlib::InputEvent::Type::kKey
                 ? Woke::kStopped
                 : Woke::kDue;
    }
    now = input.NowMs();
    return Until(untilMs, now) > 0 && timeoutMs_ >= 0 &&
                   static_cast<long>(now - start_) >= timeoutMs_
               ? Woke::kTimedOut
               : Woke::kDue;
  }
  void Snapshot(const std::string&) override {}  // pictures of the attract loop are not wanted
  void View(int quarters) override { kiosk_.input_.SetView(quarters); }
  void Close() override { kiosk_.attract_.Stop(); }

 private:
  Kiosk& kiosk_;
  long timeoutMs_;
  uint32_t start_;  // when the library began this wait
};

Kiosk::Result Kiosk::WaitAttract(penlib::InputEvent& event, int timeoutMs) {
  // The script's time starts when the program first waits for input (the pacer's first
  // reading), not at its start-up.
  AttractSink sink(*this, timeoutMs);
  switch (script::Drive(attract_, sink, event)) {
    case script::Played::kEvent:
      return Result::kEvent;
    case script::Played::kTimedOut:
      return Result::kTimeout;
    case script::Played::kStopped:
      EndAttract();
      restart_ = Restart::kAttractStopped;
      return Result::kRestart;
    case script::Played::kEnded:
      break;
  }
  // Played to its end: a fresh visit, which goes over to the attract loop again later.
  EndAttract();
  restart_ = Restart::kAttractEnded;
  return Result::kRestart;
}
