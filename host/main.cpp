// The stand-in tablet: sets up the clock, the console and the display and pen backends, loads
// the pen-interface library into its interrupt vector (as the resident library is loaded
// before the program), then runs the demonstration.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "host/backends.h"
#include "host/kiosk.h"
#include "host/options.h"
#include "host/run_end.h"
#include "host/run_files.h"
#include "host/script.h"
#include "host/visits.h"
#include "machine/machine.h"
#include "penlib/penlib.h"

namespace {

std::ofstream traceFile;
std::string tracePath;

// Flushes the trace and says so when it could not be written in full (a full disk).
void FlushTrace() {
  if (!traceFile.is_open()) return;
  traceFile.flush();
  if (!traceFile) NoteOutputFailure("cannot write the trace file '" + tracePath + "'");
}

}  // namespace

int main(int argc, char** argv) {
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
  if (!CheckRunFiles(inputs, {{options.trace, "the trace file"}, {options.record, "the recording"}},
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
  services.terminate = [](uint8_t) {
    FlushTrace();
    if (OutputFailed()) {
      std::fflush(stdout);
      ::_exit(kExitOutputFailed);
    }
  };
  machine::SetServices(services);

  // The program sees only its own path.
  char* programArgs[] = {argv[0], nullptr};
  std::unique_ptr<HostBackend> backend;
  if (!options.noLibrary) {
    penlib::Config config;
    if (!options.trace.empty()) {
      traceFile.open(options.trace, std::ios::out | std::ios::trunc);
      if (!traceFile) {
        std::fprintf(stderr, "cafe-orsa: cannot write the trace file '%s'\n",
                     options.trace.c_str());
        return kUsageExitCode;
      }
      tracePath = options.trace;
      KeepRunFile(options.trace, "the trace file");
      config.trace = [](const std::string& line) {
        traceFile << line << '\n';
        if (!traceFile) NoteOutputFailure("cannot write the trace file '" + tracePath + "'");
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
    backend = CreateBackend(options, error, exitCode);
    if (!backend) {
      if (traceFile.is_open()) traceFile.close();
      std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
      return exitCode;
    }
    if (options.kiosk) {
      // Each visit is the program's entry run afresh in a process of its own.
      Kiosk kiosk(*backend, std::move(kioskSettings));
      int code = RunKioskVisits(*backend, kiosk, [&](penlib::Backend& visitBackend) {
        AddRunEndHook([] { FlushTrace(); });
        config.backend = &visitBackend;
        penlib::Install(options.vector, config);
        int status = OrsaMain(1, programArgs);
        FlushTrace();
        return FinalExitCode(status & 0xFF);
      });
      EndRun(code);
    }
    config.backend = backend.get();
    penlib::Install(options.vector, config);
  }

  int status = OrsaMain(1, programArgs);
  FlushTrace();
  return FinalExitCode(status & 0xFF);
}
