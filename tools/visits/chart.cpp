// gnuplot as a child process with three pipes: the program written to it at once (a few
// hundred bytes, within a pipe's room), then its output and its messages read together until
// it ends.
#include "tools/visits/chart.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace

ChartResult RunGnuplot(const std::string& program, std::string& png, std::string& error) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    error = std::string("cannot start gnuplot: ") + std::strerror(errno);
    CloseBoth(in);
    CloseBoth(out);
    CloseBoth(err);
    return ChartResult::kFailed;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::string gnuplot = machine::FindOnPath("gnuplot");
  char name[] = "gnuplot";
  char* argv[] = {name, nullptr};
  pid_t pid = -1;
  int spawned = gnuplot.empty()
                    ? ENOENT
                    : ::posix_spawn(&pid, gnuplot.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    if (spawned == ENOENT) return ChartResult::kNoGnuplot;
    error = std::string("cannot start gnuplot: ") + std::strerror(spawned);
    return ChartResult::kFailed;
  }
  // A gnuplot that ends before reading all of its program must not end this process.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  size_t done = 0;
  while (done < program.size()) {
    ssize_t n = ::write(in[1], program.data() + done, program.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(in[1]);
  ::sigaction(SIGPIPE, &before, nullptr);

  std::string messages;
  bool tooBig = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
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
      std::string& into = i == 0 ? png : messages;
      size_t room = (i == 0 ? kMaxPicture : kMaxMessages) -
                    std::min(into.size(), i == 0 ? kMaxPicture : kMaxMessages);
      if (i == 0 && static_cast<size_t>(n) > room) tooBig = true;
      into.append(buf, std::min(static_cast<size_t>(n), room));
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  bool drawn = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !tooBig && png.size() > 8 &&
               png.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
  if (drawn) return ChartResult::kDrawn;
  // gnuplot's first line that says something.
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
  if (tooBig) said = "its picture was larger than 64 MiB";
  if (said.empty()) {
    said = WIFSIGNALED(status) ? "it ended by signal " + std::to_string(WTERMSIG(status))
                               : "it ended with exit code " + std::to_string(WEXITSTATUS(status));
  }
  error = "gnuplot could not draw the chart: " + said;
  png.clear();
  return ChartResult::kFailed;
}

}  // namespace visits
