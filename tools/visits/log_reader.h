// A log's lines read in order and parsed on several threads: one thread reads the lines into
// batches, the others parse the batches' lines into visits, and the caller is given each line's
// visit (or why it is not one) in the log's order, on the reading thread. A fixed number of
// batches goes round, so memory stays the same however long the log.
#pragma once

#include <functional>
#include <string>

#include "tools/visits/visit_line.h"

namespace visits {

struct LineOutcome {
  long number;         // the line's number in the log, from 1
  const Visit* visit;  // null when the line is not a visit's
  const std::string* why;
  const std::string* row;  // what `format` made of the visit, where it was given one
};

// Made of each visit on the parsing threads (a CSV row, say).
using VisitFormat = std::function<std::string(const Visit&)>;

// Reads the file descriptor `fd` to its end, calling `each` for every line that is not blank.
// `threads` parsing threads (0: the reading thread parses); `format`, when not empty, is run on
// each visit there too. False, with errno in `error`, when reading fails.
bool ParseLog(int fd, int threads, const VisitFormat& format,
              const std::function<void(const LineOutcome&)>& each, int& error);

// The parsing threads to use on this machine (up to 8).
int ParsingThreads();

}  // namespace visits
