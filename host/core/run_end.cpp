// Ending a run (run_end.h): the hooks that flush the trace and the recording, the signals that
// end a run, output failures noted once and the exit code they give, and the ignored SIGPIPE
// so a reader that leaves is an ordinary write failure. Called by every backend and by main.
#include "host/core/run_end.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Hook {
  int id;
  std::function<void()> run;
};

std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}

int nextHookId = 1;

volatile std::sig_atomic_t pendingSignal = 0;
bool outputFailed = false;
std::function<void(const std::string&)> tellOutputFailure;
int runEndCode = 0;

void OnSignal(int sig) {
  if (pendingSignal != 0) ::_exit(128 + sig);
  pendingSignal = sig;
}

}  // namespace

int AddRunEndHook(std::function<void()> hook) {
  Hooks().push_back(Hook{nextHookId, std::move(hook)});
  return nextHookId++;
}

void RemoveRunEndHook(int id) {
  auto& hooks = Hooks();
  std::erase_if(hooks, [id](const Hook& h) { return h.id == id; });
}

void ClearRunEndHooks() {
  Hooks().clear();
}

void NoteOutputFailure(const std::string& message) {
  if (outputFailed) return;
  outputFailed = true;
  if (tellOutputFailure) {
    tellOutputFailure(message);
    return;
  }
  std::fflush(stdout);
  std::fprintf(stderr, "cafe-orsa: %s\n", message.c_str());
  std::fflush(stderr);
}

bool OutputFailed() {
  return outputFailed;
}

int FinalExitCode(int code) {
  return outputFailed && !tellOutputFailure ? kExitOutputFailed : code;
}

void TellOutputFailuresTo(std::function<void(const std::string&)> tell) {
  outputFailed = false;
  tellOutputFailure = std::move(tell);
}

int ProgramExitCode(int status) {
  if (status == 0) return 0;
  char message[96];
  std::snprintf(message, sizeof message,
                "cafe-orsa: the demonstration could not start (status 0x%04X)\n",
                static_cast<unsigned>(status) & 0xFFFF);
  std::fflush(stdout);
  std::fputs(message, stderr);
  std::fflush(stderr);
  return kExitStartupFailed;
}

int RunEndCode() {
  return runEndCode;
}

void EndRun(int code, const std::string& message) {
  runEndCode = code;
  std::fflush(stdout);
  if (!message.empty()) std::fprintf(stderr, "cafe-orsa: %s\n", message.c_str());
  std::fflush(stderr);
  auto& hooks = Hooks();
  while (!hooks.empty()) {
    Hook hook = std::move(hooks.back());
    hooks.pop_back();
    hook.run();
  }
  std::fflush(stdout);
  ::_exit(FinalExitCode(code));
}

void IgnoreOutputSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void WriteStandardOutput(const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(STDOUT_FILENO, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      NoteOutputFailure(std::string("cannot write standard output: ") +
                        (n < 0 ? std::strerror(errno) : "nothing written"));
      return;
    }
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

int PendingSignal() {
  return pendingSignal;
}

void EndRunOnSignal() {
  int sig = pendingSignal;
  if (sig == 0) return;
  EndRun(128 + sig);
}
