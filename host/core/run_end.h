// Ending a run from inside a backend: a window closed, a signal, a script used up. The run ends
// at once, after the hooks (flushing the trace and the recording) have run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The run's exit codes (docs/host.md), each with one meaning. The program's own ends are 0
// (QUIT) and 255 (no library); a start-up that failed, whatever its status, is
// kExitStartupFailed, the status said on standard error, so no status lands on another code.
constexpr int kExitWindowClosed = 0;
constexpr int kExitNoDisplay = 1;
constexpr int kExitScriptError = 2;
constexpr int kExitScriptEnded = 3;
constexpr int kExitSnapshotFailed = 4;
constexpr int kExitOutputFailed = 5;
constexpr int kExitDisplayLost = 6;
constexpr int kExitVisitsFailing = 7;
constexpr int kExitNoVisitStarts = 8;
constexpr int kExitStartupFailed = 9;
constexpr int kExitWindowLost = 10;
constexpr int kExitSighup = 129;
constexpr int kExitSigint = 130;
constexpr int kExitSigterm = 143;

// The exit code of the program's own end with `status` (its start-up status, 0 after QUIT):
// 0 stays 0, any other status is kExitStartupFailed and is said on standard error once
// ("the demonstration could not start (status 0x0102)").
int ProgramExitCode(int status);

// Hooks run by EndRun, the last added first. AddRunEndHook returns an id for RemoveRunEndHook.
int AddRunEndHook(std::function<void()> hook);
void RemoveRunEndHook(int id);
void ClearRunEndHooks();

// The trace or the recording could not be written in full: says so on standard error (the
// first time only) and the run ends with kExitOutputFailed in place of its own code.
void NoteOutputFailure(const std::string& message);
bool OutputFailed();
// `code`, or kExitOutputFailed after an output failure.
int FinalExitCode(int code);
// In a kiosk visit's process: the failure a process started by fork() inherited is forgotten,
// and a failure of its own goes to `tell` (which passes it to the host, where it is said once
// for the whole run) in place of standard error; the visit's exit code stays its own.
void TellOutputFailuresTo(std::function<void(const std::string&)> tell);

// Writes `message` (when not empty) as one line to standard error, runs the hooks, flushes
// standard output and ends the process with `code`.
[[noreturn]] void EndRun(int code, const std::string& message = {});
// While the hooks run: the code EndRun was given (0 before).
int RunEndCode();

// A write to a pipe nobody reads any more, or past the file size limit, fails with its reason
// (the signals SIGPIPE and SIGXFSZ are ignored) and is reported as any failed write is, in
// place of the process ending without a word.
void IgnoreOutputSignals();
// The program's console output, to standard output; a write that fails is an output failure
// ("cannot write standard output: REASON").
void WriteStandardOutput(const char* text, size_t length);

// SIGINT, SIGTERM and SIGHUP (the terminal closed) set a flag that the backends look at while
// they wait (the only place the run can be ended cleanly from); a second signal ends the process
// at once.
void InstallSignalHandlers();
// 0, or the number of the first signal received.
int PendingSignal();
// Ends the run with 128 + signal when a signal has arrived; returns otherwise.
void EndRunOnSignal();
