// The window's opener: the recording's file opened, the run's options as the window's settings,
// then SdlBackend::Create; and
// how it is reached, through the module's entry or linked (window.h).
#include "host/desktop/window.h"

#include "host/core/run_end.h"
#include "host/core/run_files.h"
#include "host/desktop/sdl_backend.h"

std::unique_ptr<HostBackend> OpenWindow(const HostOptions& options, script::Script steps,
                                        std::string& error, int& exitCode) {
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
}

void LinkWindow() {
  SetWindowOpener(OpenWindow);
}

extern "C" OpenWindowFunction orsa_window_opener() {
  return OpenWindow;
}
