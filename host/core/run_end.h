// Ending a run from inside a backend: a window closed, a signal, a script used up. The run ends
// at once, after the hooks (flushing the trace and the recording) have run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Exit codes of the host itself (the program's own exit codes are 0, 255 and its status).
constexpr int kExitWindowClosed = 0;
constexpr int kExitNoDisplay = 1;
constexpr int kExitScriptError = 2;
constexpr int kExitScriptEnded = 3;
constexpr int kExitSnapshotFailed = 4;
constexpr int kExitOutputFailed = 5;
constexpr int kExitDisplayLost = 6;
constexpr int kExitVisitsFailing = 7;
constexpr int kExitWindowLost = 10;
constexpr int kExitSighup = 129;
constexpr int kExitSigint = 130;
constexpr int kExitSigterm = 143;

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
