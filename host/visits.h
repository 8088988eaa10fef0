// The kiosk's visits, each in a process of its own: a fresh visit is the program's entry run
// again in a new child of the host, with a fresh copy of the library and of the program's
// variables, while the window (or the script player) and its clock stay in the host. The child
// reaches them through a socket: the panel it presents, the input it waits for, the time, and
// what it did (for the visit log). The host watches each visit: one that dies or stops
// answering is replaced by a fresh one at once, and visits that keep failing end the run.
#pragma once

#include <functional>

#include "host/host_backend.h"
#include "host/kiosk.h"
#include "host/visit_log.h"

struct VisitSupervision {
  // Failed visits (a crash, an exit code but 0, a hang) counted on the backend's clock: this
  // many within failureWindowMs end the run with kExitVisitsFailing.
  int failureLimit = 5;
  long failureWindowMs = 60'000;
  // A visit that has asked for no input for this long (real time) while input waits for it is
  // ended and replaced.
  long hangMs = 15'000;
  VisitLog* log = nullptr;  // one line per visit when set
};

// Runs one visit in the child: the library's backend and where the visit's notes go; returns
// the visit's exit code.
using VisitFunction = std::function<int(penlib::Backend& backend, VisitNotes& notes)>;

// Runs visits one after another until the run ends (a signal, the window closed, the script's
// close, or visits failing too often: then kExitVisitsFailing is returned). After QUIT (exit
// code 0), when the kiosk starts a visit again, and after a failed visit, a fresh visit starts.
int RunKioskVisits(HostBackend& backend, Kiosk& kiosk, const VisitSupervision& supervision,
                   const VisitFunction& visit);
