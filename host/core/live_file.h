// A file written as it goes: whole lines are handed to the file at least every second and
// whenever Flush() is called, so however the process ends (a signal, a lost display, SIGKILL)
// the file holds whole lines up to the last second. Writes go straight to the file descriptor:
// a visit's process started by fork() carries no copy of buffered text of its host.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

class LiveFile {
 public:
  LiveFile() = default;
  LiveFile(const LiveFile&) = delete;
  LiveFile& operator=(const LiveFile&) = delete;
  ~LiveFile() { Close(); }

  // Creates (or empties) the file, or with `append` adds to its end; false with `error` set.
  bool Open(const std::string& path, bool append, std::string& error);
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // Adds text that ends with a line break; it reaches the file within a second.
  void Append(std::string_view lines);
  // Hands what was added to the file now; false when it could not be written in full (then
  // and ever after).
  bool Flush();
  // Flush() when a second has passed since the last one.
  bool FlushIfDue();
  bool failed() const { return failed_; }
  // Flushes and closes.
  void Close();

  static constexpr std::chrono::milliseconds kFlushEvery{1000};

 private:
  int fd_ = -1;
  std::string path_;
  std::string pending_;
  bool failed_ = false;
  std::chrono::steady_clock::time_point lastFlush_{};
};
