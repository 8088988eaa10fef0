// LiveFile on plain POSIX calls: opened for append or truncation, lines kept until a second has
// gone by, and written with retries on EINTR; a failed write marks the file failed for good.
// Used by the visit log, the window backend's recording and main's trace file.
#include "host/core/live_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool LiveFile::Open(const std::string& path, bool append, std::string& error) {
  Close();
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0) {
    error = std::strerror(errno);
    return false;
  }
  path_ = path;
  failed_ = false;
  pending_.clear();
  lastFlush_ = std::chrono::steady_clock::now();
  return true;
}

void LiveFile::Append(std::string_view lines) {
  if (fd_ < 0) return;
  pending_ += lines;
  FlushIfDue();
}

bool LiveFile::FlushIfDue() {
  if (std::chrono::steady_clock::now() - lastFlush_ < kFlushEvery) return !failed_;
  return Flush();
}

bool LiveFile::Flush() {
  lastFlush_ = std::chrono::steady_clock::now();
  if (fd_ < 0 || failed_) return !failed_;
  const char* p = pending_.data();
  size_t left = pending_.size();
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  pending_.clear();
  return !failed_;
}

void LiveFile::Close() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
  fd_ = -1;
}
