#include "host/visits.h"

#if __has_include(<sys/prctl.h>) && !defined(__EMSCRIPTEN__)
#include <sys/prctl.h>
#endif
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/run_end.h"

namespace {

constexpr size_t kPanelPixels =
    static_cast<size_t>(penlib::kPanelPixelsWide) * penlib::kPanelPixelsHigh;
constexpr size_t kPackedPanel = kPanelPixels / 8;

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // A side that has gone is an error here, not a signal that ends the process.
    ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

struct WireEvent {
  int32_t type, x, y, key;
};

// The child's side: the library's backend, passed on to the host.
class ProxyBackend : public penlib::Backend {
 public:
  explicit ProxyBackend(int fd) : fd_(fd), packed_(1 + kPackedPanel) {}

  void Present(const uint8_t* panel) override {
    packed_[0] = 'P';
    std::memset(packed_.data() + 1, 0, kPackedPanel);
    for (size_t i = 0; i < kPanelPixels; ++i) {
      if (panel[i]) packed_[1 + i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    if (!WriteAll(fd_, packed_.data(), packed_.size())) HostGone();
  }

  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
    EndRunOnSignal();
    char request[5] = {'W'};
    int32_t t = timeoutMs;
    std::memcpy(request + 1, &t, sizeof t);
    char reply = 0;
    if (!WriteAll(fd_, request, sizeof request) || !ReadAll(fd_, &reply, 1)) HostGone();
    if (reply == 'T') return false;
    if (reply != 'E') EndRun(0);  // the visit is over: a fresh one starts
    WireEvent w{};
    if (!ReadAll(fd_, &w, sizeof w)) HostGone();
    event.type = static_cast<penlib::InputEvent::Type>(w.type);
    event.x = w.x;
    event.y = w.y;
    event.key = w.key;
    return true;
  }

  uint32_t NowMs() override {
    char request = 'N';
    uint32_t now = 0;
    if (!WriteAll(fd_, &request, 1) || !ReadAll(fd_, &now, sizeof now)) HostGone();
    return now;
  }

 private:
  // The host has ended the run (its own exit code tells how).
  [[noreturn]] void HostGone() { EndRun(0); }

  int fd_;
  std::vector<uint8_t> packed_;
};

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

int RunKioskVisits(HostBackend& backend, Kiosk& kiosk,
                   const std::function<int(penlib::Backend&)>& visit) {
  std::vector<uint8_t> panel(kPanelPixels);
  std::vector<uint8_t> packed(kPackedPanel);
  for (;;) {
    kiosk.StartVisit();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
      std::fprintf(stderr, "cafe-orsa: cannot start a visit (%s)\n", std::strerror(errno));
      return 1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = ::fork();
    if (child < 0) {
      std::fprintf(stderr, "cafe-orsa: cannot start a visit (%s)\n", std::strerror(errno));
      return 1;
    }
    if (child == 0) {
#ifdef PR_SET_PDEATHSIG
      // A visit never outlives its host (a host ended by a second signal).
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
      ::close(fds[0]);
      // The host's own end hooks (the window, the recording) are not the visit's.
      ClearRunEndHooks();
      ProxyBackend proxy(fds[1]);
      int code = visit(proxy);
      std::fflush(stdout);
      ::_exit(code);
    }
    ::close(fds[1]);
    int fd = fds[0];
    // However the run ends while a visit waits (a signal, the window closed, the script used
    // up), the visit sees its socket close, writes out its trace and ends before the host.
    int hook = AddRunEndHook([fd, child] {
      ::close(fd);
      ::waitpid(child, nullptr, 0);
    });
    bool restart = false;
    for (;;) {
      char op = 0;
      if (!ReadAll(fd, &op, 1)) break;
      if (op == 'P') {
        if (!ReadAll(fd, packed.data(), packed.size())) break;
        for (size_t i = 0; i < kPanelPixels; ++i) panel[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
        backend.Present(panel.data());
      } else if (op == 'N') {
        uint32_t now = backend.NowMs();
        if (!WriteAll(fd, &now, sizeof now)) break;
      } else if (op == 'W') {
        int32_t timeout = 0;
        if (!ReadAll(fd, &timeout, sizeof timeout)) break;
        penlib::InputEvent e;
        Kiosk::Result r = kiosk.WaitInput(e, timeout);
        if (r == Kiosk::Result::kEvent) {
          char reply[1 + sizeof(WireEvent)] = {'E'};
          WireEvent w{static_cast<int32_t>(e.type), e.x, e.y, e.key};
          std::memcpy(reply + 1, &w, sizeof w);
          if (!WriteAll(fd, reply, sizeof reply)) break;
        } else {
          restart = r == Kiosk::Result::kRestart;
          char reply = restart ? 'R' : 'T';
          if (!WriteAll(fd, &reply, 1)) break;
          if (restart) break;
        }
      } else {
        break;
      }
    }
    RemoveRunEndHook(hook);
    ::close(fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = ExitCodeOf(status);
    if (restart || code == 0) continue;
    return code;
  }
}
