// The backend without a display: plays a script against a virtual clock.
#pragma once

#include <string>
#include <vector>

#include "host/script.h"
#include "penlib/backend.h"

class HeadlessBackend : public penlib::Backend {
 public:
  HeadlessBackend(std::vector<script::Step> steps, std::string snapshotDir);

  void Present(const uint8_t* panel) override;
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override;
  uint32_t NowMs() override { return static_cast<uint32_t>(now_); }

  // Virtual time that waits with a limit may still pass once the script is used up before the
  // run is ended as if the library waited without limit (a library polling for ever).
  static constexpr long kIdleAfterScriptMs = 60'000;

 private:
  std::vector<script::Step> steps_;
  size_t next_ = 0;
  long waitLeft_ = -1;  // what is left of the current wait step, -1 when not started
  long now_ = 0;
  long idleAfterEnd_ = 0;
  std::string snapshotDir_;
  std::vector<uint8_t> panel_;
};
