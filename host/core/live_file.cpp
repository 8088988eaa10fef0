// LiveFile on plain POSIX calls: opened at once or refused (no link followed into a file, no FIFO
// waited for), written at its end with retries on EINTR, lines kept until a second has gone by;
// a write that fails leaves whole lines only and keeps what it could not write for the next
// flush. Used by the visit log, the window backend's recording and the trace file.
#include "host/core/live_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Opens `path` for writing at its end. O_NONBLOCK makes the open of a FIFO nobody reads fail
// (ENXIO) rather than wait for a reader; it is taken off again, so writes wait for a slow
// reader as any pipe's do. O_NOFOLLOW refuses a link; one that leads to a pipe, a terminal or a
// device (/dev/stdout, /dev/fd/N) is opened where it leads, never creating a file there.
int OpenOutput(const std::string& path, bool truncate, mode_t mode, std::string& error) {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path.c_str(), kFlags | O_CREAT | O_NOFOLLOW, mode);
  if (fd < 0 && errno == ELOOP) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      error = "it is a link leading nowhere (an output is never written through one)";
      return -1;
    }
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISSOCK(st.st_mode)) {
      error = "it is a link (an output is never written through one)";
      return -1;
    }
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    const int why = errno;
    struct stat st {};
    if (why == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
      error = "it is a FIFO nobody reads";
    } else if (why == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      error = "it is a socket (an output is written to a file, a pipe or a device)";
    } else {
      error = std::strerror(why);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (truncate && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

// A file made is a new name in its folder: the folder's entry is handed to the disk too, so
// that the lines synced into the file are found after a power cut.
void SyncFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

}  // namespace

bool LiveFile::Open(const std::string& path, const Options& options, std::string& error) {
  Close();
  fd_ = OpenOutput(path, options.truncate, options.mode, error);
  if (fd_ < 0) return false;
  if (options.sync) SyncFolderOf(path);
  path_ = path;
  options_ = options;
  failed_ = false;
  error_.clear();
  pending_.clear();
  lastFlush_ = std::chrono::steady_clock::now();
  return true;
}

bool LiveFile::Reopen() {
  // The name leads to the file open, or is opened afresh (the file was renamed away).
  struct stat named {
  }, open{};
  if (::fstat(fd_, &open) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
      named.st_dev == open.st_dev && named.st_ino == open.st_ino) {
    return true;
  }
  std::string why;
  const int fd = OpenOutput(path_, false, options_.mode, why);
  if (fd < 0) {
    error_ = why;
    return false;
  }
  ::close(fd_);
  fd_ = fd;
  if (options_.sync) SyncFolderOf(path_);
  return true;
}

void LiveFile::Append(std::string_view lines) {
  if (fd_ < 0) return;
  // While the file takes nothing, what is kept is bounded; lines past it are dropped whole
  // (and the file is still tried again when its second comes).
  if (!failed_ || pending_.size() + lines.size() <= kKeepAtMost) pending_ += lines;
  FlushIfDue();
}

bool LiveFile::FlushIfDue() {
  if (std::chrono::steady_clock::now() - lastFlush_ < kFlushEvery) return !failed_;
  return Flush();
}

bool LiveFile::Flush() {
  lastFlush_ = std::chrono::steady_clock::now();
  if (fd_ < 0 || pending_.empty()) return !failed_;
  if (options_.followName && !Reopen()) {
    failed_ = true;
    return false;
  }
  size_t done = 0;
  failed_ = false;
  while (done < pending_.size()) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      error_ = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (failed_ && done > 0 && pending_[done - 1] != '\n') {
    // The part of a line that reached the file is cut off again, so the file ends with a whole
    // line and that line is written whole with the next flush; unless something was added to
    // the file behind it since (another writer of the same log) or it cannot be cut (a pipe):
    // then the rest of that line is not written at all, so no second broken line follows.
    const size_t whole = pending_.rfind('\n', done - 1);
    const size_t kept = whole == std::string::npos ? 0 : whole + 1;
    struct stat st {};
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == end &&
        ::ftruncate(fd_, end - static_cast<off_t>(done - kept)) == 0) {
      done = kept;
    } else {
      const size_t next = pending_.find('\n', done);
      done = next == std::string::npos ? pending_.size() : next + 1;
    }
  }
  pending_.erase(0, done);
  if (!failed_ && options_.sync && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    failed_ = true;
    error_ = std::strerror(errno);
  }
  return !failed_;
}

void LiveFile::Close() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
  fd_ = -1;
}
