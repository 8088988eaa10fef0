// The desktop's table of backends: the headless player (--headless; it refuses --record, which
// writes what is done in a window) and the window (its recording's file opened before it opens;
// in a build without a window, a one-line message). Given to the start-up by main; used by the
// window probe test.
#include "host/desktop/backends.h"

#include "host/core/run_end.h"
#include "host/core/run_files.h"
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
#if ORSA_WINDOW
  SdlBackend::Settings settings;
  if (!options.record.empty()) {
    settings.recording = SdlBackend::OpenRecording(options.record, error);
    if (!settings.recording) {
      exitCode = kUsageExitCode;
      return nullptr;
    }
    // No snapshot replaces it.
    KeepRunFile(options.record, "the recording");
  }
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
