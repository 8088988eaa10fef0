// The host's start-up, the same on the desktop and in the web page: the options, the checks of
// the run's files, the clock and console, the trace and the visit log, the backend, then the
// library installed in its vector and the program run (in the kiosk, once for each visit).
#include "host/core/host_main.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/kiosk.h"
#include "host/core/live_file.h"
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

// Flushes the trace and says so when it could not be written in full (a full disk).
void FlushTrace() {
  if (!traceFile.is_open()) return;
  if (!traceFile.Flush()) {
    NoteOutputFailure("cannot write the trace file '" + traceFile.path() + "'");
  }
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
  if (options.help || options.version) {
    if (options.help) {
      std::fputs(HostUsage(argv[0]).c_str(), stdout);
    } else {
      std::printf("cafe-orsa %s\n", kHostVersion);
    }
    // Said when it could not be written (a full disk, a pipe nobody reads).
    if (std::fflush(stdout) != 0) {
      NoteOutputFailure(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    return FinalExitCode(0);
  }

  // An output never overwrites an input: checked before anything is opened.
  const std::vector<RunFile> inputs = {{options.script, "the script"},
                                       {options.attract, "the attract script"}};
  if (!CheckRunFiles(inputs,
                     {{options.trace, "the trace file"},
                      {options.record, "the recording"},
                      {options.visitLog, "the visit log"}},
                     error) ||
      !CheckSnapshotsSpareScripts({inputs[0]}, options.snapshots, error)) {
    std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
    return kUsageExitCode;
  }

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

  // The program sees only its own path.
  char* programArgs[] = {argv[0], nullptr};
  std::unique_ptr<HostBackend> backend;
  if (!options.noLibrary) {
    penlib::Config config;
    if (!options.trace.empty()) {
      std::string why;
      if (!traceFile.Open(options.trace, false, why)) {
        std::fprintf(stderr, "cafe-orsa: cannot write the trace file '%s'\n",
                     options.trace.c_str());
        return kUsageExitCode;
      }
      KeepRunFile(options.trace, "the trace file");
    }
    VisitLog visitLog;
    if (!options.visitLog.empty()) {
      std::string why;
      if (!visitLog.Open(options.visitLog, why)) {
        std::fprintf(stderr, "cafe-orsa: cannot write the visit log '%s' (%s)\n",
                     options.visitLog.c_str(), why.c_str());
        return kUsageExitCode;
      }
      KeepRunFile(options.visitLog, "the visit log");
    }
    if (traceFile.is_open()) {
      config.trace = [](const std::string& line) {
        traceFile.Append(line + "\n");
        if (traceFile.failed()) {
          NoteOutputFailure("cannot write the trace file '" + traceFile.path() + "'");
        }
      };
    }
    if (visitLog.is_open()) {
      config.watch = [](const penlib::PerformedCall& call) {
        if (observer) observer->Call(call);
      };
    }
    Kiosk::Settings kioskSettings;
    if (options.kiosk) {
      kioskSettings.idleResetMs = options.idleResetSeconds * 1000;
      if (!options.attract.empty()) {
        kioskSettings.attract = script::Load(options.attract, error);
        if (!kioskSettings.attract) {
          std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
          return kExitScriptError;
        }
      }
    }
    // A run ended from inside a backend (window closed, signal, script used up) still leaves
    // the whole trace behind.
    AddRunEndHook([] { FlushTrace(); });
    InstallSignalHandlers();
    int exitCode = 1;
    backend = platform.createBackend(options, error, exitCode);
    if (!backend) {
      if (traceFile.is_open()) traceFile.Close();
      std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
      return exitCode;
    }
    if (options.kiosk && platform.kioskVisits) {
      // Each visit is the program's entry run afresh in a process of its own.
      Kiosk kiosk(*backend, std::move(kioskSettings));
      VisitSupervision supervision;
      if (visitLog.is_open()) supervision.log = &visitLog;
      int code = platform.kioskVisits(
          *backend, kiosk, supervision, [&](penlib::Backend& visitBackend, VisitNotes& notes) {
            AddRunEndHook([] { FlushTrace(); });
            CallObserver visitObserver(notes);
            if (visitLog.is_open()) observer = &visitObserver;
            ObservedBackend observed(visitBackend, FlushTrace, &notes, nullptr);
            config.backend = &observed;
            penlib::Install(options.vector, config);
            int status = platform.program(1, programArgs);
            FlushTrace();
            return FinalExitCode(status & 0xFF);
          });
      EndRun(code);
    }
    // A run without the kiosk is one visit.
    std::unique_ptr<VisitRecord> record;
    std::unique_ptr<CallObserver> runObserver;
    if (visitLog.is_open()) {
      HostBackend* clock = backend.get();
      record = std::make_unique<VisitRecord>([clock] { return clock->NowMs(); }, false);
      runObserver = std::make_unique<CallObserver>(*record);
      observer = runObserver.get();
      AddRunEndHook([&visitLog, &record] {
        if (!visitLog.Write(record->Json(VisitEnding::kRunEnd, RunEndCode()))) {
          NoteOutputFailure("cannot write the visit log");
        }
      });
    }
    ObservedBackend observed(*backend, FlushTrace, record.get(), record.get());
    config.backend = &observed;
    penlib::Install(options.vector, config);
    int status = platform.program(1, programArgs);
    FlushTrace();
    if (record) {
      int code = status & 0xFF;
      if (!visitLog.Write(
              record->Json(code == 0 ? VisitEnding::kQuit : VisitEnding::kRunEnd, code))) {
        NoteOutputFailure("cannot write the visit log");
      }
    }
    return FinalExitCode(status & 0xFF);
  }

  int status = platform.program(1, programArgs);
  return FinalExitCode(status & 0xFF);
}
