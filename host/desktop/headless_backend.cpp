// The headless player's waiting: the script's sleeps pass at once on the virtual clock, its events
// are handed out and its snapshots written from the last panel presented; after its end, timed
// waits pass for up to a minute, then the run ends. Created by CreateBackend; used by host tests.
#include "host/desktop/headless_backend.h"

#include "host/core/run_end.h"
#include "host/desktop/snapshots.h"

HeadlessBackend::HeadlessBackend(script::Script script, std::string snapshotDir)
    : pacer_(std::move(script)),
      snapshotDir_(std::move(snapshotDir)),
      panel_(penlib::kPanelBytes, 0) {}

void HeadlessBackend::Present(const uint8_t* panel, const penlib::PanelRect& changed) {
  // Only what changed is taken.
  penlib::CopyPanelRect(panel, panel_.data(), changed);
}

bool HeadlessBackend::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  EndRunOnSignal();
  budget_ = timeoutMs;
  switch (script::Drive(pacer_, *this, event)) {
    case script::Played::kEvent:
      return true;
    case script::Played::kTimedOut:
    case script::Played::kStopped:
      return false;
    case script::Played::kEnded:
      break;
  }
  if (budget_ < 0 || idleAfterEnd_ + budget_ > kIdleAfterScriptMs) {
    EndRun(kExitScriptEnded, "script ended while the demonstration waits for input");
  }
  idleAfterEnd_ += budget_;
  now_ += budget_;
  return false;
}

script::Sink::Woke HeadlessBackend::Sleep(uint32_t untilMs, bool wait) {
  // Virtual time passes at once, within the library's limit (script::StepTowards).
  const script::Passing step =
      script::StepTowards(untilMs, static_cast<uint32_t>(now_), wait, budget_);
  now_ += step.ms;
  return step.timedOut ? Woke::kTimedOut : Woke::kDue;
}

void HeadlessBackend::Snapshot(const std::string& name) {
  std::string error;
  if (!WriteSnapshot(snapshotDir_, name, panel_.data(), error)) {
    EndRun(kExitSnapshotFailed, error);
  }
}

void HeadlessBackend::Close() {
  EndRun(kExitWindowClosed);
}

bool HeadlessBackend::PollInput() {
  return pacer_.EventNext();
}
