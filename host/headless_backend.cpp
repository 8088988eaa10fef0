#include "host/headless_backend.h"

#include <cstring>

#include "host/png_writer.h"
#include "host/run_end.h"

HeadlessBackend::HeadlessBackend(script::Script script, std::string snapshotDir)
    : player_(std::move(script)),
      snapshotDir_(std::move(snapshotDir)),
      panel_(static_cast<size_t>(penlib::kPanelPixelsWide) * penlib::kPanelPixelsHigh, 0) {}

void HeadlessBackend::Present(const uint8_t* panel) {
  std::memcpy(panel_.data(), panel, panel_.size());
}

bool HeadlessBackend::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  EndRunOnSignal();
  long budget = timeoutMs;  // negative: no limit
  while (!player_.Ended()) {
    // The library's limit comes first: part of a wait may pass, the rest stays.
    long passed = player_.PassWaits(budget);
    now_ += passed;
    if (budget >= 0) budget -= passed;
    if (player_.AtWait()) return false;
    if (player_.Ended()) break;
    const script::Player::Item item = player_.Take();
    switch (item.kind) {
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
      case script::Player::Item::Kind::kEvent:
        now_ += script::kEventStepMs;
        event = item.event;
        return true;
    }
  }
  if (budget < 0 || idleAfterEnd_ + budget > kIdleAfterScriptMs) {
    EndRun(kExitScriptEnded, "script ended while the demonstration waits for input");
  }
  idleAfterEnd_ += budget;
  now_ += budget;
  return false;
}
