// gnuplot as a child process with three pipes: the program written to it at once (a few
// hundred bytes, within a pipe's room), then its output and its messages read together until
// it ends.
#include "tools/visits/chart.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "machine/path_search.h"

extern char** environ;

namespace visits {

namespace {

constexpr size_t kMaxPicture = 64u << 20;
constexpr size_t kMaxMessages = 4096;

void CloseBoth(int p[2]) {
  if (p[0] >= 0) ::close(p[0]);
  if (p[1] >= 0) ::close(p[1]);
}

// gnuplot's three pipes: its standard input, output and messages, each [read end, write end].
struct Pipes {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
};

// Starts gnuplot from PATH with the pipes as its standard input, output and error, and closes
// the ends that are its own; 0 with its `pid`, else the system's reason (ENOENT when there is
// no gnuplot), all the pipes then closed.
int Spawn(Pipes& p, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, p.in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, p.out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, p.err[1], 2);
  std::string gnuplot = machine::FindOnPath("gnuplot");
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  int spawned = gnuplot.empty()
                    ? ENOENT
                    : ::posix_spawn(&pid, gnuplot.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(p.in[0]);
  ::close(p.out[1]);
  ::close(p.err[1]);
  if (spawned != 0) {
    ::close(p.in[1]);
    ::close(p.out[0]);
    ::close(p.err[0]);
  }
  return spawned;
}

// Writes the program to gnuplot and closes its standard input. A gnuplot that ends before
// reading all of it must not end this process.
void WriteProgram(int fd, const std::string& program) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  size_t done = 0;
  while (done < program.size()) {
    ssize_t n = ::write(fd, program.data() + done, program.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  ::sigaction(SIGPIPE, &before, nullptr);
}

// Reads gnuplot's output into `png` and its messages into `messages`, together, until both
// end, and closes them; true when the picture was larger than kMaxPicture (then cut there).
bool ReadOutputs(int out, int err, std::string& png, std::string& messages) {
  bool tooBig = false;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* into[2] = {&png, &messages};
  const size_t most[2] = {kMaxPicture, kMaxMessages};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      size_t room = most[i] - std::min(into[i]->size(), most[i]);
      if (i == 0 && static_cast<size_t>(n) > room) tooBig = true;
      into[i]->append(buf, std::min(static_cast<size_t>(n), room));
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  return tooBig;
}

// gnuplot's first line that says something, without the blanks and carets around it.
std::string FirstSaid(const std::string& messages) {
  std::string said;
  size_t at = 0;
  while (at < messages.size() && said.empty()) {
    size_t end = messages.find('\n', at);
    if (end == std::string::npos) end = messages.size();
    said = messages.substr(at, end - at);
    while (!said.empty() && (said.back() == ' ' || said.back() == '\r')) said.pop_back();
    size_t first = said.find_first_not_of(" \t^");
    said = first == std::string::npos ? "" : said.substr(first);
    at = end + 1;
  }
  return said;
}

// Why a gnuplot that ended with `status` drew no chart.
std::string WhyNotDrawn(int status, const std::string& messages, bool tooBig) {
  if (tooBig) return "its picture was larger than 64 MiB";
  std::string said = FirstSaid(messages);
  if (!said.empty()) return said;
  return WIFSIGNALED(status) ? "it ended by signal " + std::to_string(WTERMSIG(status))
                             : "it ended with exit code " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

ChartResult RunGnuplot(const std::string& program, std::string& png, std::string& error) {
  Pipes p;
  if (::pipe2(p.in, O_CLOEXEC) != 0 || ::pipe2(p.out, O_CLOEXEC) != 0 ||
      ::pipe2(p.err, O_CLOEXEC) != 0) {
    error = std::string("cannot start gnuplot: ") + std::strerror(errno);
    CloseBoth(p.in);
    CloseBoth(p.out);
    CloseBoth(p.err);
    return ChartResult::kFailed;
  }
  pid_t pid = -1;
  if (int spawned = Spawn(p, pid); spawned != 0) {
    if (spawned == ENOENT) return ChartResult::kNoGnuplot;
    error = std::string("cannot start gnuplot: ") + std::strerror(spawned);
    return ChartResult::kFailed;
  }
  WriteProgram(p.in[1], program);
  std::string messages;
  bool tooBig = ReadOutputs(p.out[0], p.err[0], png, messages);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  bool drawn = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !tooBig && png.size() > 8 &&
               png.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
  if (drawn) return ChartResult::kDrawn;
  error = "gnuplot could not draw the chart: " + WhyNotDrawn(status, messages, tooBig);
  png.clear();
  return ChartResult::kFailed;
}

}  // namespace visits
