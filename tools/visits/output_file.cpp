// Outputs written whole: a new file made afresh in the target's folder (mkostemp, so never
// through a link), given the mode a new file would have, synced and renamed over the name.
#include "tools/visits/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace visits {

namespace {

constexpr size_t kPendingBytes = 64 * 1024;

std::string Reason(int error) {
  return std::strerror(error);
}

}  // namespace

OutputFile::~OutputFile() {
  Abandon();
}

void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  struct stat st {};
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    error = Reason(errno);
    return false;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    error = "it is a folder";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    // A device or a FIFO: written as it is; a FIFO with no reader is not waited for.
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      error = errno == ENXIO ? std::string("no program reads it") : Reason(errno);
      return false;
    }
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return true;
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = folder + (folder.back() == '/' ? "" : "/") + "." + base + "-XXXXXX";
  fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = Reason(errno);
    return false;
  }
  temp_ = temp;
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  return true;
}

void OutputFile::Drain() {
  size_t done = 0;
  while (done < pending_.size() && errno_ == 0 && fd_ >= 0) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      errno_ = errno;
    } else if (n == 0) {
      errno_ = EIO;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  pending_.clear();
}

void OutputFile::Write(std::string_view data) {
  if (errno_) return;
  pending_.append(data);
  if (pending_.size() >= kPendingBytes) Drain();
}

bool OutputFile::Commit(std::string& error) {
  Drain();
  if (errno_ == 0 && !temp_.empty() && ::fsync(fd_) != 0) errno_ = errno;
  if (fd_ >= 0 && ::close(fd_) != 0 && errno_ == 0 && errno != EINTR) errno_ = errno;
  fd_ = -1;
  if (errno_ == 0 && !temp_.empty()) {
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
      errno_ = errno;
    } else {
      temp_.clear();
    }
  }
  if (errno_) {
    error = Reason(errno_);
    Abandon();
    return false;
  }
  return true;
}

}  // namespace visits
