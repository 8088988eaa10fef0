// The metrics file's text and its writing: the counters as the exposition format has them
// (HELP and TYPE before each family, label values escaped), written to a new file made afresh
// in the file's folder, never through a link, and renamed into place.
#include "host/core/metrics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/core/options.h"
#include "host/core/run_end.h"

namespace {

int64_t WallSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A label's value: backslash, double quote and line break escaped.
std::string LabelValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The ending's name as a label value: the log's word, with underscores for spaces.
std::string EndingLabel(int ending) {
  std::string name = VisitEndingName(static_cast<VisitEnding>(ending));
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

void Family(std::string& t, const char* name, const char* type, const char* help) {
  t += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

bool StandMetrics::Open(const std::string& path, std::string& error) {
  path_ = path;
  startedAt_ = WallSeconds();
  if (!Write(error)) {
    path_.clear();
    return false;
  }
  return true;
}

void StandMetrics::Count(const VisitRecord& record, VisitEnding ending) {
  if (!is_open()) return;
  ++endings_[static_cast<size_t>(ending)];
  if (record.ByVisitor()) {
    ++visitors_;
    if (record.ReachedTotal()) ++checks_;
    if (int64_t engaged = record.EngagedMs(); engaged >= 0) {
      ++engagedCount_;
      engagedMs_ += static_cast<uint64_t>(engaged);
    }
  }
  lastVisitEnd_ = WallSeconds();
  std::string error;
  if (!Write(error)) {
    NoteOutputFailure("cannot write the metrics file '" + path_ + "': " + error);
  }
}

std::string StandMetrics::Text() const {
  std::string t;
  Family(t, "cafe_orsa_info", "gauge", "The stand this kiosk runs on, and the program's version.");
  t += "cafe_orsa_info{stand=\"" + LabelValue(StandName()) + "\",version=\"" + kHostVersion +
       "\"} 1\n";
  Family(t, "cafe_orsa_start_time_seconds", "gauge",
         "When the kiosk run started, in seconds since 1970.");
  t += "cafe_orsa_start_time_seconds " + std::to_string(startedAt_) + "\n";
  Family(t, "cafe_orsa_visits_total", "counter",
         "Visits that ended since the run started, by how they ended (the visit log's ended).");
  for (size_t i = 0; i < endings_.size(); ++i) {
    t += "cafe_orsa_visits_total{ending=\"" + EndingLabel(static_cast<int>(i)) + "\"} " +
         std::to_string(endings_[i]) + "\n";
  }
  const auto count = [&](VisitEnding e) { return endings_[static_cast<size_t>(e)]; };
  Family(t, "cafe_orsa_crashes_total", "counter",
         "Visits whose process died (a signal, or an exit code other than 0).");
  t += "cafe_orsa_crashes_total " + std::to_string(count(VisitEnding::kCrash)) + "\n";
  Family(t, "cafe_orsa_hangs_total", "counter",
         "Visits that stopped answering while input waited for them, and were ended.");
  t += "cafe_orsa_hangs_total " + std::to_string(count(VisitEnding::kHung)) + "\n";
  Family(t, "cafe_orsa_visitor_visits_total", "counter",
         "Visits with input that were not the attract loop.");
  t += "cafe_orsa_visitor_visits_total " + std::to_string(visitors_) + "\n";
  Family(t, "cafe_orsa_checks_total", "counter",
         "Visitors' visits that reached a total on the check.");
  t += "cafe_orsa_checks_total " + std::to_string(checks_) + "\n";
  Family(t, "cafe_orsa_engaged_seconds", "summary",
         "Visitors' time from their first touch to their last.");
  char sum[32];
  std::snprintf(sum, sizeof sum, "%.3f", static_cast<double>(engagedMs_) / 1000);
  t += std::string("cafe_orsa_engaged_seconds_sum ") + sum + "\n";
  t += "cafe_orsa_engaged_seconds_count " + std::to_string(engagedCount_) + "\n";
  Family(t, "cafe_orsa_last_visit_end_time_seconds", "gauge",
         "When the last visit ended, in seconds since 1970 (0: none since the run started).");
  t += "cafe_orsa_last_visit_end_time_seconds " + std::to_string(lastVisitEnd_) + "\n";
  return t;
}

bool StandMetrics::Write(std::string& error) const {
  size_t slash = path_.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path_.substr(0, slash);
  std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (folder.empty()) folder = "/";
  // The collector reads only names ending in .prom: the new file's name does not.
  std::string temp = folder + "/." + base + "-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);  // the collector runs as a user of its own; nothing here is a visitor's
  const std::string text = Text();
  size_t done = 0;
  int failed = 0;
  while (done < text.size() && !failed) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0 ? errno : EIO;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (::close(fd) != 0 && !failed) failed = errno;
  if (!failed && ::rename(temp.c_str(), path_.c_str()) != 0) failed = errno;
  if (failed) {
    ::unlink(temp.c_str());
    error = std::strerror(failed);
    return false;
  }
  return true;
}
