// The headless player's waiting: the script's sleeps pass at once on the virtual clock, its events
// are handed out and its snapshots written from the last panel presented; after its end, timed
// waits pass for up to a minute, then the run ends. Created by CreateBackend; used by host tests.
#include "host/desktop/headless_backend.h"

#include <cstring>

#include "host/core/run_end.h"
#include "host/desktop/png_writer.h"

HeadlessBackend::HeadlessBackend(script::Script script, std::string snapshotDir)
    : pacer_(std::move(script)),
      snapshotDir_(std::move(snapshotDir)),
      panel_(static_cast<size_t>(penlib::kPanelPixelsWide) * penlib::kPanelPixelsHigh, 0) {}

void HeadlessBackend::Present(const uint8_t* panel) {
  std::memcpy(panel_.data(), panel, panel_.size());
}

bool HeadlessBackend::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  using Kind = script::Pacer::Answer::Kind;
  EndRunOnSignal();
  long budget = timeoutMs;  // negative: no limit
  for (;;) {
    const script::Pacer::Answer next = pacer_.Next(static_cast<uint32_t>(now_));
    if (next.kind == Kind::kEnded) break;
    if (next.kind == Kind::kSleep) {
      // Virtual time passes at once. The library's limit comes first for a wait (part of it
      // may pass, the rest stays); an input event takes its step as it is given.
      const long sleep = static_cast<int32_t>(next.untilMs - static_cast<uint32_t>(now_));
      if (next.wait && budget >= 0 && sleep > budget) {
        now_ += budget;
        return false;
      }
      now_ += sleep;
      if (next.wait && budget >= 0) budget -= sleep;
      continue;
    }
    const script::Player::Item& item = next.item;
    switch (item.kind) {
      case script::Player::Item::Kind::kEvent:
        event = item.event;
        return true;
      case script::Player::Item::Kind::kSnapshot: {
        std::string error;
        if (!WriteSnapshot(snapshotDir_, item.name, panel_.data(), error)) {
          EndRun(kExitSnapshotFailed, error);
        }
        break;
      }
      case script::Player::Item::Kind::kView:  // pictures are never turned
        break;
      case script::Player::Item::Kind::kClose:
        EndRun(kExitWindowClosed);
    }
  }
  if (budget < 0 || idleAfterEnd_ + budget > kIdleAfterScriptMs) {
    EndRun(kExitScriptEnded, "script ended while the demonstration waits for input");
  }
  idleAfterEnd_ += budget;
  now_ += budget;
  return false;
}

bool HeadlessBackend::PollInput() {
  return pacer_.EventNext();
}
