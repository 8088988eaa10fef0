#include "host/headless_backend.h"

#include <cstring>

#include "host/png_writer.h"
#include "host/run_end.h"

HeadlessBackend::HeadlessBackend(std::vector<script::Step> steps, std::string snapshotDir)
    : steps_(std::move(steps)),
      snapshotDir_(std::move(snapshotDir)),
      panel_(static_cast<size_t>(penlib::kPanelPixelsWide) * penlib::kPanelPixelsHigh, 0) {}

void HeadlessBackend::Present(const uint8_t* panel) {
  std::memcpy(panel_.data(), panel, panel_.size());
}

bool HeadlessBackend::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  EndRunOnSignal();
  long budget = timeoutMs;  // negative: no limit
  while (next_ < steps_.size()) {
    script::Step& step = steps_[next_];
    switch (step.kind) {
      case script::Step::Kind::kSnapshot: {
        std::string error;
        if (!WriteSnapshot(snapshotDir_, step.name, panel_.data(), error)) {
          EndRun(kExitSnapshotFailed, "cafe-orsa: " + error);
        }
        ++next_;
        break;
      }
      case script::Step::Kind::kWait: {
        if (waitLeft_ < 0) waitLeft_ = step.ms;
        if (budget >= 0 && waitLeft_ > budget) {
          // The library's limit comes first: part of the wait passes, the rest stays.
          now_ += budget;
          waitLeft_ -= budget;
          return false;
        }
        now_ += waitLeft_;
        if (budget >= 0) budget -= waitLeft_;
        waitLeft_ = -1;
        ++next_;
        break;
      }
      case script::Step::Kind::kEvent:
        now_ += script::kEventStepMs;
        event = step.event;
        ++next_;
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
