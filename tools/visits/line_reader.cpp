// Reading lines through a fixed buffer: a line is searched for in what the buffer holds, the
// rest is moved to its front and the buffer filled behind it; a line that does not end within
// the limit is read past to its line end, kept nowhere.
#include "tools/visits/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace visits {

namespace {
constexpr size_t kReadBytes = 64 * 1024;
}

LineReader::LineReader(int fd, size_t limit)
    : fd_(fd), limit_(limit), buffer_(limit + kReadBytes) {}

bool LineReader::Fill() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < buffer_.size()) {
    ssize_t n = ::read(fd_, buffer_.data() + end_, std::min(kReadBytes, buffer_.size() - end_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      return false;
    }
    if (n == 0) eof_ = true;
    total_ += static_cast<size_t>(n);
    end_ += static_cast<size_t>(n);
    return n > 0;
  }
  return true;
}

LineReader::Got LineReader::Next(std::string_view& line) {
  if (error_) return Got::kError;
  size_t searched = 0;  // bytes past begin_ known to hold no line end
  for (;;) {
    const char* from = buffer_.data() + begin_ + searched;
    const void* nl = std::memchr(from, '\n', end_ - begin_ - searched);
    if (nl) {
      size_t length = static_cast<size_t>(static_cast<const char*>(nl) - (buffer_.data() + begin_));
      ++number_;
      if (length > limit_) {
        begin_ += length + 1;
        return Got::kTooLong;
      }
      line = std::string_view(buffer_.data() + begin_, length);
      begin_ += length + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return Got::kLine;
    }
    searched = end_ - begin_;
    if (searched > limit_) {
      // Too long: read past its end, keeping nothing of it.
      ++number_;
      for (;;) {
        begin_ = end_ = 0;
        if (!Fill()) return error_ ? Got::kError : Got::kTooLong;
        const void* end = std::memchr(buffer_.data(), '\n', end_);
        if (end) {
          begin_ = static_cast<size_t>(static_cast<const char*>(end) - buffer_.data()) + 1;
          return Got::kTooLong;
        }
      }
    }
    if (eof_ || !Fill()) {
      if (error_) return Got::kError;
      if (end_ == begin_) return Got::kEnd;
      // The last line has no line end (cut short, say).
      ++number_;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return Got::kLine;
    }
  }
}

}  // namespace visits
