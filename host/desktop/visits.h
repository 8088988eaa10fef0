// The kiosk's visits, each in a process of its own: a fresh visit is the program's entry run
// again in a new child of the host, with a fresh copy of the library and of the program's
// variables, while the window (or the script player) and its clock stay in the host. The child
// reaches them through a socket: the panel it presents, the input it waits for, the time, and
// what it did (for the visit log). The host watches each visit: one that dies or stops
// answering is replaced by a fresh one at once, and visits that keep failing end the run.
#pragma once

#include "host/core/host_backend.h"
#include "host/core/kiosk.h"

// Runs visits one after another until the run ends (a signal, the window closed, the script's
// close, or visits failing too often: then kExitVisitsFailing is returned). After QUIT (exit
// code 0), when the kiosk starts a visit again, and after a failed visit, a fresh visit starts.
int RunKioskVisits(HostBackend& backend, Kiosk& kiosk, const VisitSupervision& supervision,
                   const VisitFunction& visit);
