// A file written as it goes: whole lines are handed to the file at least every second and
// whenever Flush() is called, so however the process ends (a signal, a lost display, SIGKILL)
// the file holds whole lines up to the last second. Writes go straight to the file descriptor:
// a visit's process started by fork() carries no copy of buffered text of its host.
//
// A write that fails (a full disk, a pipe nobody reads, a file that may not grow) never leaves
// part of a line in a file: what reached the file of a line it could not finish is cut off
// again, and the lines not written are kept (up to kKeepAtMost bytes) and written with the next
// flush that can, so a file whose disk had no room for a while goes on where it stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

class LiveFile {
 public:
  struct Options {
    bool truncate = false;  // empty the file (a trace, a recording); else add to its end
    mode_t mode = 0600;     // the permissions of a file made by Open (less the umask)
    bool sync = false;      // every flush reaches the disk itself before Flush returns
    // The name is looked at before each flush: when it no longer names the file open (the file
    // was renamed away, as log rotation does), the name is opened afresh, made when missing.
    bool followName = false;
  };

  LiveFile() = default;
  LiveFile(const LiveFile&) = delete;
  LiveFile& operator=(const LiveFile&) = delete;
  ~LiveFile() { Close(); }

  // Opens the file for writing at its end, at once or not at all: a name that is a link is
  // refused (unless it leads to a pipe, a terminal or a device, as /dev/stdout may), and so is
  // a FIFO nobody reads; nothing here waits. False with the reason in `error`.
  bool Open(const std::string& path, const Options& options, std::string& error);
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Adds text that ends with a line break; it reaches the file within a second.
  void Append(std::string_view lines);
  // Hands what was added to the file now; false when some of it could not be written (it is
  // kept for the next flush).
  bool Flush();
  // Flush() when a second has passed since the last one.
  bool FlushIfDue();
  // The last flush could not write everything; `error` gives the system's reason.
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Flushes and closes.
  void Close();

  static constexpr std::chrono::milliseconds kFlushEvery{1000};
  // Lines that could not be written are kept up to this many bytes; later ones are dropped
  // until the file takes lines again.
  static constexpr size_t kKeepAtMost = size_t{1} << 20;

 private:
  bool Reopen();
  int fd_ = -1;
  std::string path_;
  Options options_;
  std::string pending_;
  bool failed_ = false;
  std::string error_;
  std::chrono::steady_clock::time_point lastFlush_{};
};
