// The kiosk's visits, each in a process of its own: a fresh visit is the program's entry run
// again in a new child of the host, with a fresh copy of the library and of the program's
// variables, while the window (or the script player) and its clock stay in the host. The child
// reaches them through a socket: the panel it presents, the input it waits for, the time.
#pragma once

#include <functional>

#include "host/host_backend.h"
#include "host/kiosk.h"

// Runs visits one after another until the run ends: `visit` runs one visit in the child with
// the backend it is given and returns the child's exit code. After QUIT (exit code 0) and when
// the kiosk starts a visit again, a new visit starts; any other exit code of a visit ends the
// run with that code, which is returned.
int RunKioskVisits(HostBackend& backend, Kiosk& kiosk,
                   const std::function<int(penlib::Backend&)>& visit);
