// Runs a command line through the shell, as a user would, and collects what it writes to
// standard output (the command line chooses its own redirections) and its exit code.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

struct CommandRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string output;
};

inline CommandRun RunCommand(const std::string& commandLine) {
  CommandRun run;
  FILE* pipe = ::popen(commandLine.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 256> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) run.output.append(buf.data(), n);
  int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Which of the program's streams a run collects; the others go to /dev/null.
enum class Streams { kOut, kErr, kBoth };

// Runs `program` with the arguments `args` (a shell fragment) and empty standard input, after
// the environment changes `env` names (an `env ...` prefix, or nothing).
inline CommandRun RunProgramAt(const std::string& program, const std::string& args,
                               Streams streams = Streams::kOut, const std::string& env = "") {
  const char* redirect = streams == Streams::kOut   ? " 2>/dev/null"
                         : streams == Streams::kErr ? " 2>&1 >/dev/null"
                                                    : " 2>&1";
  return RunCommand((env.empty() ? "" : env + " ") + program + " " + args + redirect +
                    " </dev/null");
}

#ifdef ORSA_PROGRAM
// The program under test (ORSA_PROGRAM, set by the test's build).
inline CommandRun RunProgram(const std::string& args, Streams streams = Streams::kOut,
                             const std::string& env = "") {
  return RunProgramAt(ORSA_PROGRAM, args, streams, env);
}
#endif

}  // namespace testing_support
