// The host's start-up, shared by the desktop program and the web page: each gives its program's
// entry point and what it can do that the other cannot.
#pragma once

#include "host/core/backends.h"
#include "host/core/host_backend.h"
#include "host/core/kiosk.h"

struct HostPlatform {
  // The program's entry point: argument 0 is its own path, the result its exit status.
  int (*program)(int argc, char** argv) = nullptr;
  // The display and pen backends it offers (host/core/backends.h).
  BackendTable backends;
  // Runs the kiosk's visits one after another, each the program afresh (RunKioskVisits on the
  // desktop); null where the visits cannot run in processes of their own (the page, whose
  // backend refuses --kiosk before).
  int (*kioskVisits)(HostBackend& backend, Kiosk& kiosk, const VisitSupervision& supervision,
                     const VisitFunction& visit) = nullptr;
};

// Parses the host's options, sets up the clock, the console, the trace and the visit log, opens
// the platform's backend, installs the library unless --no-library and runs the program;
// returns the process exit code.
int HostMain(int argc, char** argv, const HostPlatform& platform);
