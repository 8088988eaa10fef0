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

Kiosk::Result Kiosk::WaitUser(penlib::InputEvent& event, int timeoutMs) {
  uint32_t start = input_.NowMs();
  for (;;) {
    uint32_t now = input_.NowMs();
    // A visit that had input starts again after the idle time; an untouched one (it is at its
    // introduction) only goes over to the attract loop when there is one.
    std::optional<uint32_t> deadline;
    if (touched_) {
      deadline = lastInput_ + static_cast<uint32_t>(settings_.idleResetMs);
    } else if (settings_.attract) {
      deadline = visitStart_ + static_cast<uint32_t>(settings_.attractAfterMs);
    }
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

Kiosk::Result Kiosk::WaitAttract(penlib::InputEvent& event, int timeoutMs) {
  using K = script::Player::Item::Kind;
  using Kind = script::Pacer::Answer::Kind;
  // The script's time starts when the program first waits for input, not at its start-up.
  uint32_t start = input_.NowMs();
  for (;;) {
    const script::Pacer::Answer next = attract_.Next(input_.NowMs());
    switch (next.kind) {
      case Kind::kEnded:
        // Played to its end: a fresh visit, which goes over to the attract loop again later.
        EndAttract();
        restart_ = Restart::kAttractEnded;
        return Result::kRestart;
      case Kind::kSleep: {
        uint32_t now = input_.NowMs();
        long limit = Until(next.untilMs, now);
        if (timeoutMs >= 0) {
          limit = std::min(limit, std::max(0L, timeoutMs - static_cast<long>(now - start)));
        }
        // The user's input is looked at while the attract script waits: the first touch or key
        // ends the attract loop, and the press that made it is not given to the fresh visit.
        penlib::InputEvent e;
        if (input_.WaitInput(e, static_cast<int>(limit))) {
          if (e.type == penlib::InputEvent::Type::kPenDown) swallowing_ = true;
          if (e.type == penlib::InputEvent::Type::kPenDown ||
              e.type == penlib::InputEvent::Type::kKey) {
            EndAttract();
            restart_ = Restart::kAttractStopped;
            return Result::kRestart;
          }
          continue;
        }
        now = input_.NowMs();
        if (Until(next.untilMs, now) > 0 && timeoutMs >= 0 &&
            static_cast<long>(now - start) >= timeoutMs) {
          return Result::kTimeout;
        }
        continue;
      }
      case Kind::kItem:
        break;
    }
    switch (next.item.kind) {
      case K::kEvent:
        event = next.item.event;
        return Result::kEvent;
      case K::kView:
        input_.SetView(next.item.quarters);
        break;
      case K::kSnapshot:  // pictures of the attract loop are not wanted
        break;
      case K::kClose:
        attract_ = script::Pacer();
        break;
    }
  }
}
