// cafe-orsa-visits: sums up one or more visit logs of a stand (cafe-orsa --visit-log FILE) as a
// table on standard output, and where asked as CSV rows, an HTML page and a chart.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/visits/chart.h"
#include "tools/visits/log_reader.h"
#include "tools/visits/output_file.h"
#include "tools/visits/visits_report.h"
#include "tools/visits/visits_summary.h"

namespace {

constexpr int kExitBadUse = 2;
constexpr int kExitNoChart = 3;
constexpr int kExitInput = 4;
constexpr int kExitOutput = 5;

// The reasons told for the lines of one log that were not read; the rest are counted.
constexpr int kToldLines = 10;

const char* const kUsage =
    "usage: cafe-orsa-visits [--csv FILE] [--html FILE] [--chart FILE.png] LOG...\n"
    "Sums up the visit logs of stands (cafe-orsa --visit-log) as a table: the days, the visits\n"
    "by day and by hour, how they ended, the steps visitors went on to, the time they were\n"
    "busy, their orders, notices, calculator and hands, hand-writing and failures, and each\n"
    "stand's figures when the logs hold several. LOG '-' is standard input.\n"
    "  --csv FILE     also one row per visit, for a spreadsheet\n"
    "  --html FILE    also one page with the table and its charts, to mail\n"
    "  --chart FILE   also a chart of the steps, a PNG drawn by gnuplot\n"
    "Days and hours are in local time (TZ).\n";

void Say(const std::string& message) {
  std::fprintf(stderr, "cafe-orsa-visits: %s\n", message.c_str());
}

struct Output {
  const char* what;  // as the messages name it
  std::string path;
};

// The same file: by device and inode when both are there, else by the names made absolute.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  bool ea = ::stat(a.c_str(), &sa) == 0, eb = ::stat(b.c_str(), &sb) == 0;
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea != eb) return false;
  std::error_code ec;
  return std::filesystem::absolute(a, ec).lexically_normal() ==
         std::filesystem::absolute(b, ec).lexically_normal();
}

// What reading one log came to.
struct LogRead {
  long lines = 0, visits = 0, unreadable = 0;
  std::vector<std::string> told;  // "LINE: reason", the first kToldLines
  std::string firstReason;
};

// The stand a log's lines belong to when they do not name one: the log's file name.
std::string StandOfLog(const std::string& log) {
  if (log == "-") return "standard input";
  size_t slash = log.find_last_of('/');
  return slash == std::string::npos ? log : log.substr(slash + 1);
}

// Reads one log into the summary (and the CSV rows); false with the reason when it cannot be
// read at all.
bool ReadLog(const std::string& log, visits::Summary& summary, visits::OutputFile* csv,
             LogRead& read, std::string& error) {
  int fd = log == "-" ? 0 : ::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::unique_ptr<int, void (*)(int*)> closer(log == "-" ? nullptr : &fd,
                                              [](int* f) { ::close(*f); });
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    error = "it is a folder, not a visit log";
    return false;
  }
  const std::string stand = StandOfLog(log);
  int readError = 0;
  visits::VisitFormat row;
  if (csv) row = [&stand](const visits::Visit& v) { return visits::CsvRow(v, stand); };
  bool ok = visits::ParseLog(
      fd, visits::ParsingThreads(), row,
      [&](const visits::LineOutcome& line) {
        ++read.lines;
        ++summary.lines;
        if (!line.visit) {
          ++read.unreadable;
          ++summary.unreadable;
          std::string where = std::to_string(line.number);
          if (read.firstReason.empty()) read.firstReason = "line " + where + ": " + *line.why;
          if (read.told.size() < kToldLines) {
            read.told.push_back(where + ": line not read: " + *line.why);
          }
          return;
        }
        ++read.visits;
        visits::Add(summary, *line.visit, stand);
        if (csv) csv->Write(*line.row);
      },
      readError);
  if (!ok) {
    error = std::strerror(readError);
    return false;
  }
  return true;
}

int Run(int argc, char** argv) {
  Output csv{"CSV file", {}}, html{"page", {}}, chart{"chart", {}};
  std::vector<std::string> logs;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    Output* named = a == "--csv" ? &csv : a == "--html" ? &html : a == "--chart" ? &chart : nullptr;
    if (!options || a == "-" || a.rfind("-", 0) != 0) {
      logs.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kExitOutput;
    } else if (a == "--no-chart") {
      chart.path.clear();  // no chart is the default; kept for older scripts
    } else if (named) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        Say(a + " needs a file name");
        return kExitBadUse;
      }
      named->path = argv[++i];
    } else {
      Say("unknown option '" + a + "'");
      std::fputs(kUsage, stderr);
      return kExitBadUse;
    }
  }
  if (logs.empty()) {
    std::fputs(kUsage, stderr);
    return kExitBadUse;
  }
  // An output never replaces a log, nor another output.
  std::vector<Output*> outputs;
  for (Output* o : {&csv, &html, &chart}) {
    if (!o->path.empty()) outputs.push_back(o);
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const std::string& log : logs) {
      if (log != "-" && SameFile(outputs[i]->path, log)) {
        Say(std::string("the ") + outputs[i]->what + " '" + outputs[i]->path + "' is the log '" +
            log + "': an output never replaces a log");
        return kExitBadUse;
      }
    }
    for (size_t j = 0; j < i; ++j) {
      if (SameFile(outputs[i]->path, outputs[j]->path)) {
        Say(std::string("the ") + outputs[i]->what + " and the " + outputs[j]->what +
            " are one file, '" + outputs[i]->path + "'");
        return kExitBadUse;
      }
    }
  }

  int code = 0;
  auto fail = [&code](int c) { code = std::max(code, c); };
  std::string error;
  std::unique_ptr<visits::OutputFile> csvFile;
  if (!csv.path.empty()) {
    csvFile = std::make_unique<visits::OutputFile>();
    if (!csvFile->Open(csv.path, error)) {
      Say("cannot write the CSV file '" + csv.path + "': " + error);
      return kExitOutput;
    }
    csvFile->Write(visits::CsvHeading());
  }

  visits::Summary summary;
  for (const std::string& log : logs) {
    LogRead read;
    if (!ReadLog(log, summary, csvFile.get(), read, error)) {
      Say("cannot read '" + log + "': " + error);
      fail(kExitInput);
      continue;
    }
    if (read.visits == 0) {
      Say("'" + log + "' holds no visit line" +
          (read.lines == 0 ? std::string(": it is empty")
                           : " (" + read.firstReason + "): is it a visit log?"));
      fail(kExitInput);
      continue;
    }
    for (const std::string& told : read.told) Say(log + ":" + told);
    if (read.unreadable > static_cast<long>(read.told.size())) {
      Say(log + ": " + std::to_string(read.unreadable - static_cast<long>(read.told.size())) +
          " more lines not read");
    }
  }
  if (summary.all.visits == 0) {
    Say("no visit to sum up");
    return kExitInput;
  }

  std::string table = visits::Table(summary);
  if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() ||
      std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Say(std::string("cannot write the table to standard output: ") + std::strerror(errno));
    fail(kExitOutput);
  }
  if (csvFile && !csvFile->Commit(error)) {
    Say("cannot write the CSV file '" + csv.path + "': " + error);
    fail(kExitOutput);
  }
  if (!html.path.empty()) {
    visits::OutputFile page;
    bool written = page.Open(html.path, error);
    if (written) {
      page.Write(visits::Html(summary));
      written = page.Commit(error);
    }
    if (!written) {
      Say("cannot write the page '" + html.path + "': " + error);
      fail(kExitOutput);
    }
  }
  if (!chart.path.empty()) {
    std::string png;
    switch (visits::RunGnuplot(visits::ChartProgram(summary), png, error)) {
      case visits::ChartResult::kNoGnuplot:
        Say("gnuplot is not installed, so no chart was written (install the Debian package "
            "gnuplot-nox)");
        fail(kExitNoChart);
        break;
      case visits::ChartResult::kFailed:
        Say(error);
        fail(kExitNoChart);
        break;
      case visits::ChartResult::kDrawn: {
        visits::OutputFile file;
        bool written = file.Open(chart.path, error);
        if (written) {
          file.Write(png);
          written = file.Commit(error);
        }
        if (!written) {
          Say("cannot write the chart '" + chart.path + "': " + error);
          fail(kExitOutput);
        }
        break;
      }
    }
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A pipe whose reader has gone fails the write with its reason instead of ending the process
  // without a word.
  std::signal(SIGPIPE, SIG_IGN);
  return Run(argc, argv);
}
