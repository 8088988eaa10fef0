// RunKioskVisits(): each visit forked from the host with a socket pair, the child's backend calls
// sent over it (of each present, the changed rectangle of the packed panel), hung or crashed visits
// reaped and replaced, each visit's line written to the log. Called by main for a kiosk, the soak
// bench and the tests.
#include "host/desktop/visits.h"

#if __has_include(<sys/prctl.h>) && !defined(__EMSCRIPTEN__)
#include <sys/prctl.h>
#endif
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/core/metrics.h"
#include "host/core/run_end.h"
#include "host/desktop/service_notify.h"
#include "penlib/penlib.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// A present goes over the socket as 'P', the changed rectangle (four 16-bit numbers: x0, y0,
// x1, y1), then for each of its rows the panel's bytes that hold it: no more than changed.
struct WireRect {
  int16_t x0, y0, x1, y1;
};

bool ValidRect(const WireRect& r) {
  return r.x0 >= 0 && r.y0 >= 0 && r.x0 < r.x1 && r.y0 < r.y1 && r.x1 <= penlib::kPanelPixelsWide &&
         r.y1 <= penlib::kPanelPixelsHigh;
}

// The bytes a row of the rectangle takes: those from its first pixel's to its last pixel's.
size_t RowBytes(const penlib::PanelRect& r) {
  return static_cast<size_t>(((r.x1 - 1) >> 3) - (r.x0 >> 3) + 1);
}

struct WireEvent {
  int32_t type, x, y, key;
};

// The child's side: the library's backend, passed on to the host, and the visit's notes.
class ProxyBackend : public penlib::Backend, public VisitNotes {
 public:
  explicit ProxyBackend(int fd) : fd_(fd) {}

  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override {
    // The host keeps what it was sent: only the changed rectangle's bytes go, in one message.
    const WireRect r{static_cast<int16_t>(changed.x0), static_cast<int16_t>(changed.y0),
                     static_cast<int16_t>(changed.x1), static_cast<int16_t>(changed.y1)};
    if (!ValidRect(r)) return;
    const size_t bytes = RowBytes(changed);
    message_.resize(1 + sizeof r + bytes * static_cast<size_t>(changed.Height()));
    message_[0] = 'P';
    std::memcpy(message_.data() + 1, &r, sizeof r);
    uint8_t* out = message_.data() + 1 + sizeof r;
    for (int y = changed.y0; y < changed.y1; ++y, out += bytes) {
      std::memcpy(out, panel + y * penlib::kPanelRowBytes + (changed.x0 >> 3), bytes);
    }
    if (!WriteAll(fd_, message_.data(), message_.size())) HostGone();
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

  // An output of the visit's (the trace, the program's console output) could not be written:
  // the host says it, once for the whole run, and ends the run with its code.
  void TellOutputFailure(const std::string& message) {
    std::string text(3, '\0');
    text[0] = 'F';
    const uint16_t size = static_cast<uint16_t>(std::min<size_t>(message.size(), 0xFFFF));
    std::memcpy(text.data() + 1, &size, sizeof size);
    text.append(message, 0, size);
    WriteAll(fd_, text.data(), text.size());  // a host that has gone ends the visit anyway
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
  std::vector<uint8_t> message_;
};

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// "signal 11 (Segmentation fault)".
std::string DescribeSignal(int sig) {
  const char* name = ::strsignal(sig);
  return "signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
}

// "ended by signal 11 (Segmentation fault)", "ended with exit code 70".
std::string DescribeEnd(int code) {
  if (code > 128) return "ended by " + DescribeSignal(code - 128);
  return "ended with exit code " + std::to_string(code);
}

std::string Seconds(long ms) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(ms) / 1000);
  return seconds;
}

// Waits for the child to end; one told to end that has not after a grace time is killed.
// `killed`, when given, tells whether it had to be.
int Reap(pid_t child, bool grace, bool* killed = nullptr) {
  int status = 0;
  auto until = Clock::now() + kVisitEndGrace;
  if (killed) *killed = false;
  for (;;) {
    pid_t r = ::waitpid(child, &status, grace ? WNOHANG : 0);
    if (r == child) return status;
    if (r < 0 && errno != EINTR) return 0;
    if (grace && Clock::now() >= until) {
      ::kill(child, SIGKILL);
      if (killed) *killed = true;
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

// A visit ended: its line in the log (one that cannot be written is said there, and kept), and
// its count in the metrics.
void EndVisit(const VisitSupervision& s, const VisitRecord& record, VisitEnding ending, int code) {
  if (s.log) s.log->Write(record.Json(ending, code));
  if (s.metrics) s.metrics->Count(record, ending);
}

// A failure to start a visit's process that may pass: no process, descriptor or memory to be
// had for the moment.
bool MayPass(int error) {
  return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE ||
         error == ENOBUFS;
}

// A visit's process and its socket: the child side's descriptor in `fds[1]`, the child's id
// (0 in the child). A failure that may pass is said once and tried again after a pause that
// doubles from 100 ms to 5 s, the window answering and signals heard meanwhile; after
// supervision.startRetryMs of trying (or at once, for a failure that cannot pass) the run
// ends with kExitNoVisitStarts.
pid_t StartVisitProcess(HostBackend& backend, const VisitSupervision& supervision, int fds[2]) {
  const Clock::time_point first = Clock::now();
  auto pause = std::chrono::milliseconds(100);
  bool said = false;
  for (;;) {
    const char* what = "socketpair";
    int error = 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      std::fflush(stdout);
      std::fflush(stderr);
      const pid_t child = ::fork();
      if (child >= 0) return child;
      error = errno;
      what = "fork";
      ::close(fds[0]);
      ::close(fds[1]);
    } else {
      error = errno;
    }
    const std::string why = std::string(what) + ": " + std::strerror(error);
    const auto tried = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first);
    if (!MayPass(error) || tried.count() >= supervision.startRetryMs) {
      EndRun(kExitNoVisitStarts,
             MayPass(error) ? "no visit could be started for " + Seconds(supervision.startRetryMs) +
                                  " s (" + why + "); the kiosk ends"
                            : "cannot start a visit (" + why + "); the kiosk ends");
    }
    if (!said) {
      std::fflush(stdout);
      std::fprintf(stderr, "cafe-orsa: cannot start a visit (%s); trying again\n", why.c_str());
      std::fflush(stderr);
      said = true;
    }
    const Clock::time_point until = Clock::now() + pause;
    while (Clock::now() < until) {
      EndRunOnSignal();
      service_notify::Watchdog();
      backend.PollInput();
      std::this_thread::sleep_for(std::chrono::milliseconds(kServiceMs));
    }
    pause = std::min<std::chrono::milliseconds>(pause * 2, std::chrono::seconds(5));
  }
}

// Today's visits, told to the service manager as each ends ("12 visits today, 1 failed; the
// last ended at 14:02 (quit)"); the count starts again at midnight, local time.
class StandStatus {
 public:
  void Ended(VisitEnding ending) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    int day = (local.tm_year + 1900) * 1000 + local.tm_yday;
    if (day != day_) {
      day_ = day;
      visits_ = failed_ = 0;
    }
    ++visits_;
    if (ending == VisitEnding::kCrash || ending == VisitEnding::kHung) ++failed_;
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    service_notify::Status(std::to_string(visits_) + (visits_ == 1 ? " visit" : " visits") +
                           " today, " + std::to_string(failed_) + " failed; the last ended at " +
                           clock + " (" + VisitEndingName(ending) + ")");
  }

 private:
  int day_ = -1;
  long visits_ = 0, failed_ = 0;
};

// Milliseconds from `now` to `then` on the backend's clock (negative when past).
long Until(uint32_t then, uint32_t now) {
  return static_cast<int32_t>(then - now);
}

// A visit's process as the host sees it from outside.
enum class Seen { kRunning, kEnded, kStopped };

// `waiting`: the visit has asked for input and waits for the answer, so it sends nothing, and
// anything on its socket is the socket's end: the process has ended. A stop (SIGSTOP, SIGTSTP)
// is seen either way; the status stays to be collected by Reap.
Seen LookAt(pid_t child, int fd, bool waiting, int& stopSignal) {
  if (waiting) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) return Seen::kEnded;
  }
  siginfo_t info{};
  int flags = WSTOPPED | WNOHANG | WNOWAIT | (waiting ? WEXITED : 0);
  if (::waitid(P_PID, static_cast<id_t>(child), &info, flags) == 0 && info.si_pid == child) {
    if (info.si_code != CLD_STOPPED) return Seen::kEnded;
    stopSignal = info.si_status;
    return Seen::kStopped;
  }
  return Seen::kRunning;
}

// How the host's side of a visit ended.
struct Outcome {
  enum class Kind {
    kRestart,      // the kiosk starts a fresh visit, and told the visit so
    kEnded,        // the visit's process ended (or broke the protocol): its exit code tells how
    kEndedByHost,  // the host ended it (hung, stopped, late): `why` says why
  } kind;
  std::string why;
};

Outcome EndedByHost(pid_t child, std::string why) {
  ::kill(child, SIGKILL);
  return Outcome{Outcome::Kind::kEndedByHost, std::move(why)};
}

// One visit served: its panels presented, its clock and its notes, its waits for input answered
// by the kiosk, and the visit watched throughout.
class VisitServer {
 public:
  VisitServer(HostBackend& backend, Kiosk& kiosk, const VisitSupervision& supervision,
              VisitRecord& record, pid_t child, int fd)
      : backend_(backend),
        kiosk_(kiosk),
        supervision_(supervision),
        record_(record),
        child_(child),
        fd_(fd) {}

  Outcome Serve() {
    lastService_ = Clock::now();
    for (;;) {
      if (Clock::now() - lastService_ >= std::chrono::milliseconds(kServiceMs)) {
        if (std::optional<Outcome> out = Service()) return *out;
      }
      pollfd p{fd_, POLLIN, 0};
      int ready = ::poll(&p, 1, kServiceMs);
      if (ready < 0 && errno != EINTR) return Ended();
      if (ready <= 0) continue;
      char op = 0;
      if (!ReadAll(fd_, &op, 1)) return Ended();
      if (std::optional<Outcome> out = Answer(op)) return *out;
    }
  }

 private:
  static Outcome Ended() { return Outcome{Outcome::Kind::kEnded, {}}; }

  // While the visit is busy: the window goes on answering, and a visit that is stopped, that
  // asks for no input while input waits for it, or that is still busy well after the kiosk's
  // restart came due, is ended.
  std::optional<Outcome> Service() {
    Clock::time_point now = Clock::now();
    lastService_ = now;
    EndRunOnSignal();
    service_notify::Watchdog();
    int stop = 0;
    if (LookAt(child_, fd_, false, stop) == Seen::kStopped) return Stopped(stop);
    if (backend_.PollInput()) {
      if (!inputWaitingSince_) inputWaitingSince_ = now;
      if (now - *inputWaitingSince_ >= std::chrono::milliseconds(supervision_.hangMs)) {
        return EndedByHost(
            child_, "answered no input for " + Seconds(supervision_.hangMs) + " s and was ended");
      }
    } else {
      inputWaitingSince_.reset();
    }
    std::optional<uint32_t> due = kiosk_.RestartDue();
    if (due && Until(*due, backend_.NowMs()) <= -supervision_.lateMs) {
      return EndedByHost(
          child_, std::string("was still busy ") + Seconds(supervision_.lateMs) + " s after " +
                      (kiosk_.touched() ? "its idle reset" : "the attract loop's turn") +
                      " came due and was ended");
    }
    return std::nullopt;
  }

  Outcome Stopped(int sig) {
    return EndedByHost(child_, "was stopped by " + DescribeSignal(sig) + " and was ended");
  }

  std::optional<Outcome> Answer(char op) {
    switch (op) {
      case 'P':
        return AnswerPresent();
      case 'N': {
        uint32_t t = backend_.NowMs();
        if (!WriteAll(fd_, &t, sizeof t)) return Ended();
        return std::nullopt;
      }
      case 'F': {
        uint16_t size = 0;
        if (!ReadAll(fd_, &size, sizeof size)) return Ended();
        std::string message(size, '\0');
        if (size > 0 && !ReadAll(fd_, message.data(), size)) return Ended();
        NoteOutputFailure(message);
        return std::nullopt;
      }
      case 'V': {
        char head[3];
        uint16_t size = 0;
        if (!ReadAll(fd_, head, sizeof head)) return Ended();
        std::memcpy(&size, head + 1, sizeof size);
        VisitNote note;
        note.kind = static_cast<VisitNote::Kind>(head[0]);
        note.text.resize(size);
        if (size > 0 && !ReadAll(fd_, note.text.data(), size)) return Ended();
        record_.Note(note);
        return std::nullopt;
      }
      case 'W':
        return AnswerWait();
      default:
        return Ended();
    }
  }

  // The changed rectangle's bytes into the panel as the visit drew it, then presented.
  std::optional<Outcome> AnswerPresent() {
    WireRect w{};
    if (!ReadAll(fd_, &w, sizeof w) || !ValidRect(w)) return Ended();
    const penlib::PanelRect r{w.x0, w.y0, w.x1, w.y1};
    const size_t bytes = RowBytes(r);
    for (int y = r.y0; y < r.y1; ++y) {
      if (!ReadAll(fd_, panel_.data() + y * penlib::kPanelRowBytes + (r.x0 >> 3), bytes)) {
        return Ended();
      }
    }
    backend_.Present(panel_.data(), r);
    return std::nullopt;
  }

  std::optional<Outcome> AnswerWait() {
    int32_t timeout = 0;
    if (!ReadAll(fd_, &timeout, sizeof timeout)) return Ended();
    // The first page is drawn and shown: the stand is up.
    service_notify::Ready();
    service_notify::Watchdog();
    penlib::InputEvent e;
    Kiosk::Result r = Kiosk::Result::kTimeout;
    int stop = 0;
    Seen seen = WaitWatching(timeout, e, r, stop);
    inputWaitingSince_.reset();
    lastService_ = Clock::now();
    // A visit that ended or was stopped while it waited: what the kiosk gave meanwhile (an
    // input, a restart) goes to nobody, and the visit is replaced as a failed one.
    if (seen == Seen::kEnded) return Ended();
    if (seen == Seen::kStopped) return Stopped(stop);
    if (r == Kiosk::Result::kEvent) {
      record_.CountInput();
      char reply[1 + sizeof(WireEvent)] = {'E'};
      WireEvent w{static_cast<int32_t>(e.type), e.x, e.y, e.key};
      std::memcpy(reply + 1, &w, sizeof w);
      if (!WriteAll(fd_, reply, sizeof reply)) return Ended();
      return std::nullopt;
    }
    bool restart = r == Kiosk::Result::kRestart;
    char reply = restart ? 'R' : 'T';
    if (!WriteAll(fd_, &reply, 1)) return Ended();
    if (restart) return Outcome{Outcome::Kind::kRestart, {}};
    return std::nullopt;
  }

  // The kiosk's answer to the visit's wait (at most `timeoutMs`, negative: no limit), asked in
  // pieces of watchMs with a look at the visit between them.
  Seen WaitWatching(int timeoutMs, penlib::InputEvent& e, Kiosk::Result& r, int& stop) {
    const int watchMs = supervision_.watchMs;
    const uint32_t start = backend_.NowMs();
    for (;;) {
      int slice = timeoutMs;
      if (watchMs > 0) {
        long left =
            timeoutMs < 0 ? watchMs : timeoutMs - static_cast<long>(backend_.NowMs() - start);
        slice = static_cast<int>(std::clamp<long>(left, 0, watchMs));
      }
      r = kiosk_.WaitInput(e, slice);
      Seen seen = LookAt(child_, fd_, true, stop);
      if (seen != Seen::kRunning || r != Kiosk::Result::kTimeout || watchMs <= 0) return seen;
      if (timeoutMs >= 0 && static_cast<long>(backend_.NowMs() - start) >= timeoutMs) return seen;
      service_notify::Watchdog();
    }
  }

  HostBackend& backend_;
  Kiosk& kiosk_;
  const VisitSupervision& supervision_;
  VisitRecord& record_;
  pid_t child_;
  int fd_;
  // The panel as the visit sent it, packed.
  std::vector<uint8_t> panel_ = std::vector<uint8_t>(penlib::kPanelBytes);
  Clock::time_point lastService_;
  // Since when input has waited for a busy visit.
  std::optional<Clock::time_point> inputWaitingSince_;
};

}  // namespace

int RunKioskVisits(HostBackend& backend, Kiosk& kiosk, const VisitSupervision& supervision,
                   const VisitFunction& visit) {
  // The pictures of the program's container (behind this very executable) decoded once, here:
  // every visit forked from here takes them as they are, in memory they all share.
  penlib::PreparePictures("/proc/self/exe");
  std::deque<uint32_t> failures;  // when the last failed visits ended, on the backend's clock
  service_notify::Start();
  StandStatus status;
  auto ended = [&](const VisitRecord& record, VisitEnding ending, int code) {
    EndVisit(supervision, record, ending, code);
    status.Ended(ending);
  };
  for (;;) {
    kiosk.StartVisit();
    int fds[2];
    const pid_t child = StartVisitProcess(backend, supervision, fds);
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
      // An output failure of the host's before this visit is not the visit's; one of the
      // visit's own is said by the host.
      TellOutputFailuresTo(
          [&proxy](const std::string& message) { proxy.TellOutputFailure(message); });
      int code = visit(proxy, proxy);
      std::fflush(stdout);
      ::_exit(code);
    }
    ::close(fds[1]);
    // The visit's time counts from its process's start.
    VisitRecord record([&backend] { return backend.NowMs(); }, kiosk.attracting());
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
    Outcome out = VisitServer(backend, kiosk, supervision, record, child, fd).Serve();
    RemoveRunEndHook(hook);
    ::close(fd);
    const bool restart = out.kind == Outcome::Kind::kRestart;
    bool killed = false;
    const int status = Reap(child, restart, &killed);
    const int code = ExitCodeOf(status);
    // A signal to the host while the visit ended: the run ends as the signal says.
    EndRunOnSignal();
    // A visit told that a fresh one starts ends by itself; one that died by a signal meanwhile
    // (its end crossed the host's answer) failed all the same, and so did one that did not end.
    if (restart && !killed && !WIFSIGNALED(status)) {
      ended(record, EndingOfRestart(kiosk.restart()), 0);
      continue;
    }
    if (killed) {
      out = Outcome{Outcome::Kind::kEndedByHost, "did not end when its time was up and was ended"};
    }
    const bool byHost = out.kind == Outcome::Kind::kEndedByHost;
    if (code == 0 && !byHost) {
      // QUIT: a visitor's, or the attract script's own, played to its end.
      ended(record, kiosk.attracting() ? VisitEnding::kAttractEnded : VisitEnding::kQuit, 0);
      continue;
    }
    // A visit that failed: said, logged, and a fresh one starts at once, unless visits keep
    // failing.
    std::string what = byHost ? out.why : DescribeEnd(code);
    ended(record, byHost ? VisitEnding::kHung : VisitEnding::kCrash, code);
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
