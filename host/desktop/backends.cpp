// The desktop's CreateBackend(): loads the script, refuses --record without a window, and builds
// the headless player or the window backend from the host's options (a build without a window
// only offers the former). Called by main and the window probe test; the web build has its own.
#include "host/core/backends.h"

#include <fstream>

#include "host/core/run_end.h"
#include "host/core/script.h"
#include "host/desktop/headless_backend.h"
#if ORSA_WINDOW
#include "host/desktop/sdl_backend.h"
#endif

std::unique_ptr<HostBackend> CreateBackend(const HostOptions& options, std::string& error,
                                           int& exitCode) {
  script::Script steps;
  if (!script::LoadGiven(options.script, steps, error)) {
    exitCode = kExitScriptError;
    return nullptr;
  }
  if (options.headless) {
    if (!options.record.empty()) {
      error = "--record writes what is done in a window; it does not go with --headless";
      exitCode = kUsageExitCode;
      return nullptr;
    }
    return std::make_unique<HeadlessBackend>(std::move(steps), options.snapshots);
  }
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
  settings.speed = options.speed;
  settings.snapshotDir = options.snapshots;
  settings.script = std::move(steps);
  settings.recordPath = options.record;
  auto backend = SdlBackend::Create(std::move(settings), error);
  if (!backend) exitCode = kExitNoDisplay;
  return backend;
#else
  error = "this build has no window: run it with --headless --script FILE";
  exitCode = kExitNoDisplay;
  return nullptr;
#endif
}
