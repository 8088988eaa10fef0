// A file's lines one at a time, through one buffer of a fixed size: a line longer than the
// limit is passed over to its end without being held, so memory never follows the lines'
// lengths.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace visits {

// The longest log line read, in bytes: a visit's line is a few hundred bytes, and one that
// went through every page a thousand times is still far below it.
constexpr size_t kMaxLineBytes = 1 << 20;

class LineReader {
 public:
  // Reads from the open file descriptor `fd` (not closed here).
  explicit LineReader(int fd, size_t limit = kMaxLineBytes);

  enum class Got { kLine, kTooLong, kEnd, kError };
  // The next line without its line end ("\n" or "\r\n"); it stays valid until the next call.
  // kTooLong: a line over the limit was passed over; kError: reading failed (errno in error()).
  Got Next(std::string_view& line);
  // The number of the line Next() last gave, from 1.
  long number() const { return number_; }
  int error() const { return error_; }
  // How many bytes were read in all.
  size_t bytes() const { return total_; }

 private:
  bool Fill();

  int fd_;
  size_t limit_;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;  // the bytes of buffer_ not yet given out
  bool eof_ = false;
  long number_ = 0;
  int error_ = 0;
  size_t total_ = 0;
};

}  // namespace visits
