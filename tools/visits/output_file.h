// A file the summary writes (the CSV rows, the HTML page, the chart): written whole or not at
// all. A new name or a regular file is written to a new file beside it, renamed into place once
// complete (a link at the name is replaced, never written through); a device or a FIFO (a pipe
// to another program, /dev/stdout) is written directly, and a FIFO nobody reads is refused
// rather than waited for. Every failure comes back with the system's reason.
#pragma once

#include <string>
#include <string_view>

namespace visits {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // an output not committed is removed

  bool Open(const std::string& path, std::string& error);
  // Kept in memory a little, then written; the first failure is kept for Commit.
  void Write(std::string_view data);
  // Writes the rest and puts the file in place; false with the reason.
  bool Commit(std::string& error);

 private:
  void Drain();
  void Abandon();

  std::string path_, temp_;
  int fd_ = -1;
  std::string pending_;
  int errno_ = 0;
};

}  // namespace visits
