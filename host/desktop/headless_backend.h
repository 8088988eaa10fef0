// The backend without a display: plays a script against a virtual clock.
#pragma once

#include <string>

#include "host/core/host_backend.h"
#include "host/core/script.h"

class HeadlessBackend : public HostBackend {
 public:
  HeadlessBackend(script::Script script, std::string snapshotDir);

  void Present(const uint8_t* panel) override;
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override;
  uint32_t NowMs() override { return static_cast<uint32_t>(now_); }
  // Input waits for a busy visit when the script's next step is an input event.
  bool PollInput() override;

  // Virtual time that waits with a limit may still pass once the script is used up before the
  // run is ended as if the library waited without limit (a library polling for ever).
  static constexpr long kIdleAfterScriptMs = 60'000;

  const std::vector<uint8_t>& panel() const { return panel_; }

 private:
  script::Pacer pacer_;
  long now_ = 0;
  long idleAfterEnd_ = 0;
  std::string snapshotDir_;
  std::vector<uint8_t> panel_;
};
