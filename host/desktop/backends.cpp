// The desktop's table of backends: the headless player (--headless; it refuses --record, which
// writes what is done in a window) and the window (its recording's file tried before it opens;
// in a build without a window, a one-line message). Given to the start-up by main; used by the
// window probe test.
#include "host/desktop/backends.h"

#include <fstream>

#include "host/core/run_end.h"
#include "host/desktop/headless_backend.h"
#if ORSA_WINDOW
#include "host/desktop/sdl_backend.h"
#endif

namespace {

bool AsksHeadless(const HostOptions& options) {
  return options.headless;
}

bool HeadlessTakes(const HostOptions& options, std::string& error) {
  if (options.record.empty()) return true;
  error = "--record writes what is done in a window; it does not go with --headless";
  return false;
}

std::unique_ptr<HostBackend> CreateHeadless(const HostOptions& options, script::Script steps,
                                            std::string&, int&) {
  return std::make_unique<HeadlessBackend>(std::move(steps), options.snapshots);
}

std::unique_ptr<HostBackend> CreateWindow(const HostOptions& options, script::Script steps,
                                          std::string& error, int& exitCode) {
  if (!options.record.empty()) {
    std::ofstream probe(options.record, std::ios::out | std::ios::trunc);
    if (!probe) {
      error = "cannot write the recording '" + options.record + "'";
      exitCode = kUsageExitCode;
      return nullptr;
    }
  }
#if ORSA_WINDOW
  SdlBackend::Settings settings;
  settings.scale = options.scale;
  settings.fit = options.fit;
  settings.pointer = options.pointer;
  settings.fullscreen = options.fullscreen;
  settings.kiosk = options.kiosk;
  settings.helpInKiosk = options.kioskHelp;
  settings.viewKeysInKiosk = options.kioskViewKeys;
  settings.quitKeysInKiosk = options.kioskQuitKeys;
  settings.speed = options.speed;
  settings.snapshotDir = options.snapshots;
  settings.script = std::move(steps);
  settings.recordPath = options.record;
  auto backend = SdlBackend::Create(std::move(settings), error);
  if (!backend) exitCode = kExitNoDisplay;
  return backend;
#else
  (void)steps;
  error = "this build has no window: run it with --headless --script FILE";
  exitCode = kExitNoDisplay;
  return nullptr;
#endif
}

constexpr BackendDriver kDesktopBackends[] = {
    {.name = "headless", .asks = AsksHeadless, .takes = HeadlessTakes, .create = CreateHeadless},
    {.name = "window", .asks = AsksAlways, .takes = nullptr, .create = CreateWindow},
};

}  // namespace

BackendTable DesktopBackends() {
  return kDesktopBackends;
}
