// cafe-orsa-visits: sums up one or more visit logs of a stand (cafe-orsa --visit-log FILE) as a
// table on standard output and a chart of the pages reached (a PNG file drawn by gnuplot).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "machine/path_search.h"
#include "tools/visits/visits_summary.h"

namespace {

constexpr int kExitBadUse = 2;
constexpr int kExitNoChart = 3;

const char* const kUsage =
    "usage: cafe-orsa-visits [--chart FILE.png | --no-chart] LOG...\n"
    "Sums up the visit logs of a stand (cafe-orsa --visit-log): the visits, how they ended,\n"
    "the pages visitors reached, the median visit, hand-writing and failures, as a table;\n"
    "and a chart of the pages reached, drawn with gnuplot (default visits.png).\n";

}  // namespace

int main(int argc, char** argv) {
  std::string chart = "visits.png";
  std::vector<std::string> logs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--no-chart") {
      chart.clear();
    } else if (a == "--chart") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "cafe-orsa-visits: --chart needs a file name\n");
        return kExitBadUse;
      }
      chart = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "cafe-orsa-visits: unknown option '%s'\n%s", a.c_str(), kUsage);
      return kExitBadUse;
    } else {
      logs.push_back(a);
    }
  }
  if (logs.empty()) {
    std::fputs(kUsage, stderr);
    return kExitBadUse;
  }
  visits::Summary summary;
  std::vector<long> visitorMs;
  for (const std::string& log : logs) {
    std::ifstream in(log);
    if (!in) {
      std::fprintf(stderr, "cafe-orsa-visits: cannot read '%s'\n", log.c_str());
      return kExitBadUse;
    }
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      ++summary.lines;
      visits::Visit v;
      if (!visits::ParseVisit(line, v)) {
        ++summary.unreadable;  // a line cut short by a power cut, say
        continue;
      }
      visits::Add(summary, v);
      if (!v.attract && v.inputs > 0) visitorMs.push_back(v.ms);
    }
  }
  visits::Finish(summary, visitorMs);
  std::fputs(visits::Table(summary).c_str(), stdout);
  std::fflush(stdout);
  if (chart.empty()) return 0;
  if (machine::FindOnPath("gnuplot").empty()) {
    std::fprintf(stderr,
                 "cafe-orsa-visits: gnuplot is not installed, so no chart was written (install "
                 "the Debian package gnuplot-nox, or use --no-chart)\n");
    return kExitNoChart;
  }
  char data[] = "/tmp/cafe-orsa-visits-XXXXXX";
  int fd = ::mkstemp(data);
  if (fd < 0) {
    std::fprintf(stderr, "cafe-orsa-visits: cannot write a temporary file (%s)\n",
                 std::strerror(errno));
    return kExitNoChart;
  }
  std::string d = visits::DataFile(summary);
  bool written = ::write(fd, d.data(), d.size()) == static_cast<ssize_t>(d.size());
  ::close(fd);
  int status = -1;
  if (written) {
    FILE* plot = ::popen("gnuplot", "w");
    if (plot) {
      std::string program = visits::GnuplotProgram(summary, data, chart);
      std::fwrite(program.data(), 1, program.size(), plot);
      status = ::pclose(plot);
    }
  }
  ::unlink(data);
  if (status != 0) {
    std::fprintf(stderr, "cafe-orsa-visits: gnuplot could not draw the chart '%s'\n",
                 chart.c_str());
    return kExitNoChart;
  }
  std::printf("chart: %s\n", chart.c_str());
  return 0;
}
