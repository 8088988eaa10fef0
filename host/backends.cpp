#include "host/backends.h"

#include "host/headless_backend.h"
#include "host/run_end.h"
#include "host/script.h"
#include "host/sdl_backend.h"

std::unique_ptr<penlib::Backend> CreateBackend(const HostOptions& options, std::string& error,
                                               int& exitCode) {
  std::vector<script::Step> steps;
  if (!options.script.empty()) {
    auto commands = script::Load(options.script, error);
    if (!commands) {
      exitCode = kExitScriptError;
      return nullptr;
    }
    steps = script::Expand(*commands);
  }
  if (options.headless) {
    if (!options.record.empty()) {
      error = "--record writes what is done in a window; it does not go with --headless";
      exitCode = kUsageExitCode;
      return nullptr;
    }
    return std::make_unique<HeadlessBackend>(std::move(steps), options.snapshots);
  }
  SdlBackend::Settings settings;
  settings.scale = options.scale;
  settings.fullscreen = options.fullscreen;
  settings.snapshotDir = options.snapshots;
  settings.script = std::move(steps);
  settings.recordPath = options.record;
  auto backend = SdlBackend::Create(settings, error);
  if (!backend) exitCode = kExitNoDisplay;
  return backend;
}
