// The stand's counters for watching a fleet (--metrics FILE): the visits by how they ended, the
// crashes and hangs, the visitors' visits, their checks and engaged time, when the last visit
// ended and when the run started, in the Prometheus text format, for node_exporter's textfile
// collector. The file is written at the start and again after each visit, whole: a new file
// beside it renamed over it, so whoever reads it at any moment reads one whole set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "host/core/visit_log.h"

class StandMetrics {
 public:
  // Writes the first file (every counter 0); false with the reason when it cannot.
  bool Open(const std::string& path, std::string& error);
  bool is_open() const { return !path_.empty(); }
  // A visit ended: counted, and the file written again; a failure is said once and gives the
  // run's exit code 5, and the next visit's file is tried again.
  void Count(const VisitRecord& record, VisitEnding ending);
  // The file's text.
  std::string Text() const;

 private:
  bool Write(std::string& error) const;

  std::string path_;
  std::array<uint64_t, kVisitEndingCount> endings_{};
  uint64_t visitors_ = 0, checks_ = 0;
  uint64_t engagedCount_ = 0, engagedMs_ = 0;
  int64_t startedAt_ = 0, lastVisitEnd_ = 0;
};
