// CreateBackend(): the first driver of a platform's table that the options ask for, its refusals
// of options, the script of --script read, then the driver's own opening. Called by the start-up
// (HostMain) and the window probe test.
#include "host/core/backends.h"

#include "host/core/run_end.h"

std::unique_ptr<HostBackend> CreateBackend(BackendTable drivers, const HostOptions& options,
                                           std::string& error, int& exitCode) {
  for (const BackendDriver& driver : drivers) {
    if (!driver.asks(options)) continue;
    if (driver.takes && !driver.takes(options, error)) {
      exitCode = kUsageExitCode;
      return nullptr;
    }
    script::Script steps;
    if (!script::LoadGiven(options.script, steps, error)) {
      exitCode = kExitScriptError;
      return nullptr;
    }
    return driver.create(options, std::move(steps), error, exitCode);
  }
  // Not reached with a table that ends with a driver every run asks for.
  std::string names;
  for (const BackendDriver& driver : drivers)
    names += (names.empty() ? "" : ", ") + std::string(driver.name);
  error = "none of this build's backends (" + names + ") runs with these options";
  exitCode = kExitNoDisplay;
  return nullptr;
}
