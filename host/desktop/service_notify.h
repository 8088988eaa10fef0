// Word to the service manager that started the host (systemd's notify protocol: one datagram
// to the socket $NOTIFY_SOCKET names, "READY=1", "STATUS=...", "WATCHDOG=1"), so that a stand's
// unit can be Type=notify with a watchdog. Nothing is sent where the variable is not set; a
// message waits at most a quarter of a second for the manager to take it, and nothing ends the
// host: a manager that has gone is not the host's business.
#pragma once

#include <string>

namespace service_notify {

// Reads the variables, once; the messages go from this process only (never from its visits').
void Start();
// READY=1: the host is up and its first page shown (said once).
void Ready();
// STATUS=line: one line for `systemctl status`.
void Status(const std::string& line);
// WATCHDOG=1 when the manager asked for it ($WATCHDOG_USEC, and $WATCHDOG_PID this process
// where set), at most every half of its interval; called from the host's loop, so a host that
// hangs stops saying it and is restarted.
void Watchdog();

}  // namespace service_notify
