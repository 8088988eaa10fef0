// The backend without a display: plays a script against a virtual clock.
#pragma once

#include <string>

#include "host/core/host_backend.h"
#include "host/core/script.h"

class HeadlessBackend : public HostBackend, private script::Sink {
 public:
  HeadlessBackend(script::Script script, std::string snapshotDir);

  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override;
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override;
  uint32_t NowMs() override { return static_cast<uint32_t>(now_); }
  // Input waits for a busy visit when the script's next step is an input event.
  bool PollInput() override;

  // Virtual time that waits with a limit may still pass once the script is used up before the
  // run is ended as if the library waited without limit (a library polling for ever).
  static constexpr long kIdleAfterScriptMs = 60'000;

  // The panel as last presented, packed.
  const std::vector<uint8_t>& panel() const { return panel_; }

 private:
  // The script's steps on the virtual clock (script::Sink).
  uint32_t ClockMs() override { return static_cast<uint32_t>(now_); }
  Woke Sleep(uint32_t untilMs, bool wait) override;
  void Snapshot(const std::string& name) override;
  void View(int) override {}  // pictures are never turned
  void Close() override;

  script::Pacer pacer_;
  long now_ = 0;
  long budget_ = 0;  // what is left of the library's limit on its wait; negative: no limit
  long idleAfterEnd_ = 0;
  std::string snapshotDir_;
  std::vector<uint8_t> panel_;
};
