// The display and pen backends a platform offers the host, as a table of drivers: each with its
// name, which options ask for it, which it refuses, and how it is opened. The start-up opens the
// first driver of its platform's table that the options ask for (CreateBackend). The desktop's
// table is the headless player and the window (DesktopBackends, host/desktop/backends.h), the
// page's its one backend (web/web_backend.cpp). A new backend is one entry of a table.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "host/core/host_backend.h"
#include "host/core/options.h"
#include "host/core/script.h"

struct BackendDriver {
  const char* name;  // "headless", "window", "page"
  // Whether the options ask for this backend. The table's last driver is the one a run gets
  // when it asks for no other (it asks for every run).
  bool (*asks)(const HostOptions& options);
  // Whether the backend takes the options, looked at before the script is read: false with a
  // one-line reason in `error` (the exit code is kUsageExitCode). Null: it takes them all.
  bool (*takes)(const HostOptions& options, std::string& error);
  // Opens the backend to play `steps` (the script of --script, read and checked); null with a
  // one-line reason in `error` and the process exit code in `exitCode` when it cannot start.
  std::unique_ptr<HostBackend> (*create)(const HostOptions& options, script::Script steps,
                                         std::string& error, int& exitCode);
};

using BackendTable = std::span<const BackendDriver>;

// For a driver that every run asks for.
inline bool AsksAlways(const HostOptions&) {
  return true;
}

// The backend of `drivers` that the options ask for, playing the script of --script. Null with
// a one-line message in `error` and the process exit code in `exitCode` when it cannot start:
// options the backend does not take (2), a script with an error (2), no display (1). The
// returned backend lives until the process ends.
std::unique_ptr<HostBackend> CreateBackend(BackendTable drivers, const HostOptions& options,
                                           std::string& error, int& exitCode);
