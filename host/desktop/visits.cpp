// RunKioskVisits(): each visit forked from the host with a socket pair, the child's backend calls
// sent over it (the panel packed at a bit a pixel), hung or crashed visits reaped and replaced,
// each visit's line written to the log. Called by main for a kiosk, the soak bench and the tests.
#include "host/desktop/visits.h"

#if __has_include(<sys/prctl.h>) && !defined(__EMSCRIPTEN__)
#include <sys/prctl.h>
#endif
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/core/metrics.h"
#include "host/core/run_end.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kPanelPixels =
    static_cast<size_t>(penlib::kPanelPixelsWide) * penlib::kPanelPixelsHigh;
constexpr size_t kPackedPanel = kPanelPixels / 8;
// How often the host looks at the window and the clock while a visit is busy.
constexpr int kServiceMs = 50;
// How long a visit told to end (the run ends) may take to write out its trace.
constexpr auto kVisitEndGrace = std::chrono::seconds(2);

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

// The panel goes over the socket at one bit a pixel, eight pixels a byte, first pixel highest.
void PackPanel(const uint8_t* panel, uint8_t* packed) {
  for (size_t i = 0; i < kPackedPanel; ++i) {
    const uint8_t* p = panel + i * 8;
    uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    if (std::endian::native == std::endian::little && (eight & ~0x0101010101010101ull) == 0) {
      // Eight pixels of 0 and 1 gathered into one byte by one multiplication, the first pixel
      // (the lowest byte) into the highest bit.
      packed[i] = static_cast<uint8_t>((eight * 0x8040201008040201ull) >> 56);
    } else {
      packed[i] = static_cast<uint8_t>((p[0] != 0) << 7 | (p[1] != 0) << 6 | (p[2] != 0) << 5 |
                                       (p[3] != 0) << 4 | (p[4] != 0) << 3 | (p[5] != 0) << 2 |
                                       (p[6] != 0) << 1 | (p[7] != 0));
    }
  }
}

void UnpackPanel(const uint8_t* packed, uint8_t* panel) {
  // Each byte's eight pixels, made once.
  static const std::array<std::array<uint8_t, 8>, 256> kPixels = [] {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < 8; ++k) t[b][k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
    }
    return t;
  }();
  for (size_t i = 0; i < kPackedPanel; ++i)
    std::memcpy(panel + i * 8, kPixels[packed[i]].data(), 8);
}

struct WireEvent {
  int32_t type, x, y, key;
};

// The child's side: the library's backend, passed on to the host, and the visit's notes.
class ProxyBackend : public penlib::Backend, public VisitNotes {
 public:
  explicit ProxyBackend(int fd) : fd_(fd), packed_(1 + kPackedPanel) {}

  void Present(const uint8_t* panel) override {
    // The host shows what it was sent last: a panel presented again unchanged is not sent.
    if (sent_.size() == kPanelPixels && std::memcmp(sent_.data(), panel, kPanelPixels) == 0) return;
    sent_.assign(panel, panel + kPanelPixels);
    packed_[0] = 'P';
    PackPanel(panel, packed_.data() + 1);
    if (!WriteAll(fd_, packed_.data(), packed_.size())) HostGone();
  }

  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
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

  void Note(const VisitNote& note) override {
    // Sent at once: what a visit did reaches the host even when the visit dies next.
    uint16_t size = static_cast<uint16_t>(std::min<size_t>(note.text.size(), 0xFFFF));
    std::string message(4, '\0');
    message[0] = 'V';
    message[1] = static_cast<char>(note.kind);
    std::memcpy(message.data() + 2, &size, sizeof size);
    message.append(note.text, 0, size);
    if (!WriteAll(fd_, message.data(), message.size())) HostGone();
  }

 private:
  // The host has ended the run (its own exit code tells how).
  [[noreturn]] void HostGone() { EndRun(0); }

  int fd_;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> sent_;
};

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::string DescribeFailure(int code, bool hung, long hangMs) {
  if (hung) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(hangMs) / 1000);
    return std::string("answered no input for ") + seconds + " s and was ended";
  }
  if (code > 128) {
    const char* name = ::strsignal(code - 128);
    return "ended by signal " + std::to_string(code - 128) +
           (name ? std::string(" (") + name + ")" : "");
  }
  return "ended with exit code " + std::to_string(code);
}

// Waits for the child to end; one told to end that has not after a grace time is killed.
int Reap(pid_t child, bool grace) {
  int status = 0;
  auto until = Clock::now() + kVisitEndGrace;
  for (;;) {
    pid_t r = ::waitpid(child, &status, grace ? WNOHANG : 0);
    if (r == child) return status;
    if (r < 0 && errno != EINTR) return 0;
    if (grace && Clock::now() >= until) {
      ::kill(child, SIGKILL);
      grace = false;
    }
    if (grace) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

VisitEnding EndingOfRestart(Kiosk::Restart r) {
  switch (r) {
    case Kiosk::Restart::kIdle:
      return VisitEnding::kIdle;
    case Kiosk::Restart::kAttract:
      return VisitEnding::kAttract;
    case Kiosk::Restart::kAttractEnded:
      return VisitEnding::kAttractEnded;
    case Kiosk::Restart::kAttractStopped:
      return VisitEnding::kAttractStopped;
  }
  return VisitEnding::kIdle;
}

// A visit ended: its line in the log, and its count in the metrics.
void EndVisit(const VisitSupervision& s, const VisitRecord& record, VisitEnding ending, int code) {
  if (s.log && !s.log->Write(record.Json(ending, code))) {
    NoteOutputFailure("cannot write the visit log");
  }
  if (s.metrics) s.metrics->Count(record, ending);
}

}  // namespace

int RunKioskVisits(HostBackend& backend, Kiosk& kiosk, const VisitSupervision& supervision,
                   const VisitFunction& visit) {
  std::vector<uint8_t> panel(kPanelPixels);
  std::vector<uint8_t> packed(kPackedPanel);
  std::deque<uint32_t> failures;  // when the last failed visits ended, on the backend's clock
  for (;;) {
    kiosk.StartVisit();
    VisitRecord record([&backend] { return backend.NowMs(); }, kiosk.attracting());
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
      // A visit never outlives its host (a host ended by a second signal, or killed).
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
      // The host ends the run; a visit ends when its socket tells it to (a terminal's Ctrl+C
      // reaches every process of the terminal).
      std::signal(SIGINT, SIG_IGN);
      std::signal(SIGTERM, SIG_IGN);
      std::signal(SIGHUP, SIG_IGN);
      ::close(fds[0]);
      // The host's own end hooks (the window, the recording, the visit log) are not the visit's.
      ClearRunEndHooks();
      ProxyBackend proxy(fds[1]);
      int code = visit(proxy, proxy);
      std::fflush(stdout);
      ::_exit(code);
    }
    ::close(fds[1]);
    int fd = fds[0];
    // However the run ends while a visit runs (a signal, the window closed, the script used
    // up, the display lost), the visit sees its socket close, writes out its trace and ends
    // before the host, and the visit's line is written.
    int hook = AddRunEndHook([&, fd, child] {
      ::close(fd);
      int code = RunEndCode();
      Reap(child, true);
      EndVisit(supervision, record, VisitEnding::kRunEnd, code);
    });
    bool restart = false;
    bool hung = false;
    Clock::time_point lastService = Clock::now();
    std::optional<Clock::time_point> inputWaitingSince;
    for (;;) {
      // While the visit is busy, the window goes on answering, and a visit that asks for no
      // input while input waits for it is found.
      Clock::time_point now = Clock::now();
      if (now - lastService >= std::chrono::milliseconds(kServiceMs)) {
        lastService = now;
        EndRunOnSignal();
        if (backend.PollInput()) {
          if (!inputWaitingSince) inputWaitingSince = now;
          if (now - *inputWaitingSince >= std::chrono::milliseconds(supervision.hangMs)) {
            hung = true;
            ::kill(child, SIGKILL);
            break;
          }
        } else {
          inputWaitingSince.reset();
        }
      }
      pollfd p{fd, POLLIN, 0};
      int ready = ::poll(&p, 1, kServiceMs);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      char op = 0;
      if (!ReadAll(fd, &op, 1)) break;
      if (op == 'P') {
        if (!ReadAll(fd, packed.data(), packed.size())) break;
        UnpackPanel(packed.data(), panel.data());
        backend.Present(panel.data());
      } else if (op == 'N') {
        uint32_t t = backend.NowMs();
        if (!WriteAll(fd, &t, sizeof t)) break;
      } else if (op == 'V') {
        char head[3];
        uint16_t size = 0;
        if (!ReadAll(fd, head, sizeof head)) break;
        std::memcpy(&size, head + 1, sizeof size);
        VisitNote note;
        note.kind = static_cast<VisitNote::Kind>(head[0]);
        note.text.resize(size);
        if (size > 0 && !ReadAll(fd, note.text.data(), size)) break;
        record.Note(note);
      } else if (op == 'W') {
        int32_t timeout = 0;
        if (!ReadAll(fd, &timeout, sizeof timeout)) break;
        penlib::InputEvent e;
        Kiosk::Result r = kiosk.WaitInput(e, timeout);
        inputWaitingSince.reset();
        lastService = Clock::now();
        if (r == Kiosk::Result::kEvent) {
          record.CountInput();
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
    int code = ExitCodeOf(Reap(child, restart));
    // A signal to the host while the visit ended: the run ends as the signal says.
    EndRunOnSignal();
    if (restart) {
      EndVisit(supervision, record, EndingOfRestart(kiosk.restart()), 0);
      continue;
    }
    if (code == 0 && !hung) {
      EndVisit(supervision, record, VisitEnding::kQuit, 0);
      continue;
    }
    // A visit that failed: said, logged, and a fresh one starts at once, unless visits keep
    // failing.
    std::string what = DescribeFailure(code, hung, supervision.hangMs);
    EndVisit(supervision, record, hung ? VisitEnding::kHung : VisitEnding::kCrash, code);
    uint32_t at = backend.NowMs();
    failures.push_back(at);
    while (!failures.empty() &&
           static_cast<long>(at - failures.front()) > supervision.failureWindowMs) {
      failures.pop_front();
    }
    if (static_cast<int>(failures.size()) >= supervision.failureLimit) {
      std::fflush(stdout);
      std::fprintf(stderr,
                   "cafe-orsa: %d visits failed within %ld s (the last %s); the kiosk ends\n",
                   supervision.failureLimit, supervision.failureWindowMs / 1000, what.c_str());
      std::fflush(stderr);
      return kExitVisitsFailing;
    }
    std::fprintf(stderr, "cafe-orsa: the visit %s; a fresh visit starts\n", what.c_str());
    std::fflush(stderr);
  }
}
