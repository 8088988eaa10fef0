// The host's start-up, the same on the desktop and in the web page: the options, the checks of
// the run's files, the clock and console, the trace and the visit log, the backend, then the
// library installed in its vector and the program run (in the kiosk, once for each visit).
#include "host/core/host_main.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/backends.h"
#include "host/core/kiosk.h"
#include "host/core/live_file.h"
#include "host/core/metrics.h"
#include "host/core/options.h"
#include "host/core/run_end.h"
#include "host/core/run_files.h"
#include "host/core/script.h"
#include "host/core/visit_log.h"
#include "machine/machine.h"
#include "penlib/penlib.h"

namespace {

// Written as it goes: whole lines, at least every second and whenever the library waits.
LiveFile traceFile;
// What the library's calls show of a visit, for the visit log.
CallObserver* observer = nullptr;

void TraceFailed() {
  NoteOutputFailure("cannot write the trace file '" + traceFile.path() + "': " + traceFile.error());
}

// Flushes the trace and says so when it could not be written in full (a full disk).
void FlushTrace() {
  if (!traceFile.is_open()) return;
  if (!traceFile.Flush()) TraceFailed();
}

// --help or --version: the text on standard output, and the exit code.
int Tell(const HostOptions& options, const char* program) {
  if (options.help) {
    std::fputs(HostUsage(program).c_str(), stdout);
  } else {
    std::printf("cafe-orsa %s\n", kHostVersion);
  }
  // Said when it could not be written (a full disk, a pipe nobody reads).
  if (std::fflush(stdout) != 0) {
    NoteOutputFailure(std::string("cannot write standard output: ") + std::strerror(errno));
  }
  return FinalExitCode(0);
}

// An output never overwrites an input: checked before anything is opened. False after saying
// why.
bool CheckFiles(const HostOptions& options) {
  const std::vector<RunFile> inputs = {{options.script, "the script"},
                                       {options.attract, "the attract script"}};
  std::string error;
  if (!CheckRunFiles(inputs,
                     {{options.trace, "the trace file"},
                      {options.record, "the recording"},
                      {options.visitLog, "the visit log"},
                      {options.metrics, "the metrics file"}},
                     error) ||
      !CheckSnapshotsSpareScripts({inputs[0]}, options.snapshots, error)) {
    std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
    return false;
  }
  return true;
}

// The tablet's console, date and process end.
void SetMachineServices(const HostOptions& options) {
  machine::Services services;
  services.write = WriteStandardOutput;
  if (options.date) {
    machine::DosDate date = *options.date;
    services.date = [date] { return date; };
  }
  // The program's own process end: the trace, the recording and the visit log are written out
  // as on any other ending.
  services.terminate = [](uint8_t code) { EndRun(code); };
  machine::SetServices(services);
}

// A run with the library: what stays the same from visit to visit.
struct LibraryRun {
  const HostOptions& options;
  const HostPlatform& platform;
  char** programArgs;  // the program sees only its own path
  penlib::Config config;
  VisitLog visitLog;
  StandMetrics metrics;
};

// Opens the trace and the visit log the options ask for and hands the library's calls to
// them; false after saying why one cannot be written.
bool OpenOutputs(LibraryRun& run) {
  const HostOptions& options = run.options;
  std::string why;
  if (!options.trace.empty()) {
    // The trace holds what the visitor wrote (the room number, the signature's points): it is
    // for its owner only. Written at the file's end, so that after a copy and truncation (log
    // rotation's copytruncate) it goes on at the new end, with no hole.
    if (!traceFile.Open(options.trace, {.truncate = true, .mode = 0600}, why)) {
      std::fprintf(stderr, "cafe-orsa: cannot write the trace file '%s': %s\n",
                   options.trace.c_str(), why.c_str());
      return false;
    }
    KeepRunFile(options.trace, "the trace file");
    run.config.trace = [](const std::string& line) {
      traceFile.Append(line + "\n");
      if (traceFile.failed()) TraceFailed();
    };
  }
  if (!options.visitLog.empty()) {
    if (!run.visitLog.Open(options.visitLog, why)) {
      std::fprintf(stderr, "cafe-orsa: cannot write the visit log '%s': %s\n",
                   options.visitLog.c_str(), why.c_str());
      return false;
    }
    KeepRunFile(options.visitLog, "the visit log");
    run.config.watch = [](const penlib::PerformedCall& call) {
      if (observer) observer->Call(call);
    };
  }
  if (!options.metrics.empty()) {
    if (!run.metrics.Open(options.metrics, why)) {
      std::fprintf(stderr, "cafe-orsa: cannot write the metrics file '%s' (%s)\n",
                   options.metrics.c_str(), why.c_str());
      return false;
    }
    KeepRunFile(options.metrics, "the metrics file");
  }
  return true;
}

// The kiosk's rules from the options, its attract script read; false after saying why the
// script cannot be played.
bool KioskSettings(const HostOptions& options, Kiosk::Settings& settings) {
  settings.idleResetMs = options.idleResetSeconds * 1000;
  if (options.attract.empty()) return true;
  std::string error;
  settings.attract = script::Load(options.attract, error);
  if (!settings.attract) {
    std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
    return false;
  }
  return true;
}

// One visit: the library installed afresh on `backend`, the backend seen by the trace (handed
// to its file whenever the library waits) and, given `notes`, by the visit log; then the
// program run. Returns the program's exit code (ProgramExitCode).
int RunVisit(LibraryRun& run, penlib::Backend& backend, VisitNotes* notes, VisitRecord* record) {
  std::optional<CallObserver> watch;
  if (notes && run.visitLog.is_open()) observer = &watch.emplace(*notes);
  ObservedBackend observed(backend, FlushTrace, notes, record);
  run.config.backend = &observed;
  penlib::Install(run.options.vector, run.config);
  int status = run.platform.program(1, run.programArgs);
  FlushTrace();
  observer = nullptr;
  return ProgramExitCode(status);
}

// A line that cannot be written is said (once for the run) and kept for the next.
void WriteVisitLine(VisitLog& log, const VisitRecord& record, VisitEnding ending, int code) {
  log.Write(record.Json(ending, code));
}

// A run without the kiosk: one visit, with its line in the visit log however the run ends.
int RunOnce(LibraryRun& run, HostBackend& backend) {
  std::unique_ptr<VisitRecord> record;
  if (run.visitLog.is_open()) {
    record = std::make_unique<VisitRecord>([&backend] { return backend.NowMs(); }, false);
    AddRunEndHook([&run, &record] {
      WriteVisitLine(run.visitLog, *record, VisitEnding::kRunEnd, RunEndCode());
    });
  }
  int code = RunVisit(run, backend, record.get(), record.get());
  if (record) {
    WriteVisitLine(run.visitLog, *record, code == 0 ? VisitEnding::kQuit : VisitEnding::kRunEnd,
                   code);
  }
  return FinalExitCode(code);
}

// The kiosk: each visit is the program's entry run afresh in a process of its own. Ends the run.
[[noreturn]] void RunKiosk(LibraryRun& run, HostBackend& backend, Kiosk::Settings settings) {
  Kiosk kiosk(backend, std::move(settings));
  VisitSupervision supervision;
  if (run.visitLog.is_open()) supervision.log = &run.visitLog;
  if (run.metrics.is_open()) supervision.metrics = &run.metrics;
  // Virtual time passes at once: a wait is not cut into pieces of real time.
  if (run.options.headless) supervision.watchMs = 0;
  EndRun(run.platform.kioskVisits(
      backend, kiosk, supervision, [&run](penlib::Backend& visitBackend, VisitNotes& notes) {
        AddRunEndHook([] { FlushTrace(); });
        return FinalExitCode(RunVisit(run, visitBackend, &notes, nullptr));
      }));
}

// The run with the library: its outputs, the kiosk's settings, the backend, then the visits.
int RunWithLibrary(const HostOptions& options, const HostPlatform& platform, char** programArgs) {
  SetStandName(options.stand.empty() ? HostName() : options.stand);
  LibraryRun run{options, platform, programArgs, {}, {}, {}};
  if (!OpenOutputs(run)) return kUsageExitCode;
  Kiosk::Settings kioskSettings;
  if (options.kiosk && !KioskSettings(options, kioskSettings)) return kExitScriptError;
  // A run ended from inside a backend (window closed, signal, script used up) still leaves
  // the whole trace behind.
  AddRunEndHook([] { FlushTrace(); });
  InstallSignalHandlers();
  std::string error;
  int exitCode = 1;
  std::unique_ptr<HostBackend> backend = CreateBackend(platform.backends, options, error, exitCode);
  if (!backend) {
    if (traceFile.is_open()) traceFile.Close();
    std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
    return exitCode;
  }
  if (options.kiosk && platform.kioskVisits) RunKiosk(run, *backend, std::move(kioskSettings));
  return RunOnce(run, *backend);
}

}  // namespace

int HostMain(int argc, char** argv, const HostPlatform& platform) {
  IgnoreOutputSignals();
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    // One line of reason and where the options are told, not the whole list.
    std::fprintf(stderr, "cafe-orsa: %s\nTry '%s --help' for the options.\n", error.c_str(),
                 argv[0]);
    return kUsageExitCode;
  }
  if (options.help || options.version) return Tell(options, argv[0]);
  if (!CheckFiles(options)) return kUsageExitCode;
  SetMachineServices(options);
  char* programArgs[] = {argv[0], nullptr};
  if (!options.noLibrary) return RunWithLibrary(options, platform, programArgs);
  int status = platform.program(1, programArgs);
  return FinalExitCode(ProgramExitCode(status));
}
