// The notify protocol's sending side: the socket's address from $NOTIFY_SOCKET (a path, or '@'
// and an abstract name), one datagram a message, sent without waiting; the watchdog's interval
// from $WATCHDOG_USEC. Called by the kiosk's visits loop.
#include "host/desktop/service_notify.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace service_notify {

namespace {

// How long a message may wait for the manager to take it.
constexpr long kSendLimitUs = 250'000;

struct Manager {
  bool started = false;
  pid_t pid = 0;  // the process the messages come from
  int fd = -1;
  sockaddr_un address{};
  socklen_t addressSize = 0;
  std::chrono::microseconds watchdog{0};  // 0: no watchdog asked for
  std::chrono::steady_clock::time_point lastWatchdog;
  bool ready = false;
} manager;

// A whole decimal number of the environment, or 0.
unsigned long long Number(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return 0;
  char* end = nullptr;
  unsigned long long n = std::strtoull(text, &end, 10);
  return *end == '\0' ? n : 0;
}

void Send(const std::string& message) {
  Start();
  if (manager.fd < 0 || ::getpid() != manager.pid) return;
  // A manager that reads late is waited for a moment (the socket's send limit); one that has
  // gone, or is too late, loses the message and the host goes on.
  (void)::sendto(manager.fd, message.data(), message.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&manager.address), manager.addressSize);
}

}  // namespace

void Start() {
  if (manager.started) return;
  manager.started = true;
  manager.pid = ::getpid();
  const char* socketName = std::getenv("NOTIFY_SOCKET");
  if (!socketName) return;
  size_t length = std::strlen(socketName);
  // A path, or an abstract name written with '@' for its first byte (0).
  if (length < 2 || length >= sizeof manager.address.sun_path ||
      (socketName[0] != '/' && socketName[0] != '@')) {
    return;
  }
  manager.address.sun_family = AF_UNIX;
  std::memcpy(manager.address.sun_path, socketName, length);
  if (socketName[0] == '@') manager.address.sun_path[0] = '\0';
  manager.addressSize = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
  manager.fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  timeval limit{0, kSendLimitUs};
  if (manager.fd >= 0) ::setsockopt(manager.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  unsigned long long pid = Number("WATCHDOG_PID");
  if (pid == 0 || pid == static_cast<unsigned long long>(manager.pid)) {
    manager.watchdog = std::chrono::microseconds(Number("WATCHDOG_USEC"));
  }
}

void Ready() {
  Start();
  if (manager.ready) return;
  manager.ready = true;
  Send("READY=1");
}

void Status(const std::string& line) {
  Send("STATUS=" + line);
}

void Watchdog() {
  Start();
  if (manager.watchdog.count() == 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now - manager.lastWatchdog < manager.watchdog / 2) return;
  manager.lastWatchdog = now;
  Send("WATCHDOG=1");
}

}  // namespace service_notify
