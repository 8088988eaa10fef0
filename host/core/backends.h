// The display and pen backends the host can give the library.
#pragma once

#include <memory>
#include <string>

#include "host/core/host_backend.h"
#include "host/core/options.h"

// A window backend, or the headless script player. Null with a one-line message in `error`
// and the process exit code in `exitCode` when the backend cannot start: a script with an
// error (2), no display (1). The returned backend lives until the process ends.
std::unique_ptr<HostBackend> CreateBackend(const HostOptions& options, std::string& error,
                                           int& exitCode);
