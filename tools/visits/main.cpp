// cafe-orsa-visits: sums up one or more visit logs of a stand (cafe-orsa --visit-log FILE) as a
// table on standard output, and where asked as CSV rows, an HTML page and a chart.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// What the command line asks for.
struct Request {
  Output csv{"CSV file", {}}, html{"page", {}}, chart{"chart", {}};
  std::vector<std::string> logs;

  // The outputs asked for, in the order they are written.
  std::vector<const Output*> Outputs() const {
    std::vector<const Output*> asked;
    for (const Output* o : {&csv, &html, &chart}) {
      if (!o->path.empty()) asked.push_back(o);
    }
    return asked;
  }
};

// The options that name a file to write.
struct FileOption {
  const char* name;
  Output Request::*output;
};
constexpr FileOption kFileOptions[] = {
    {"--csv", &Request::csv},
    {"--html", &Request::html},
    {"--chart", &Request::chart},
};

Output* FileOptionOf(Request& request, const std::string& arg) {
  for (const FileOption& o : kFileOptions) {
    if (arg == o.name) return &(request.*o.output);
  }
  return nullptr;
}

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

// Reads the command line into `request`; the exit code when the run ends there (0 after
// --help), nothing when it goes on.
std::optional<int> ReadArguments(int argc, char** argv, Request& request) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!options || a == "-" || a.rfind("-", 0) != 0) {
      request.logs.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kExitOutput;
    } else if (a == "--no-chart") {
      request.chart.path.clear();  // no chart is the default; kept for older scripts
    } else if (Output* named = FileOptionOf(request, a)) {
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
  if (request.logs.empty()) {
    std::fputs(kUsage, stderr);
    return kExitBadUse;
  }
  return std::nullopt;
}

// An output never replaces a log, nor another output: false, said, when one would.
bool OutputsApart(const Request& request) {
  const std::vector<const Output*> outputs = request.Outputs();
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (const std::string& log : request.logs) {
      if (log != "-" && SameFile(outputs[i]->path, log)) {
        Say(std::string("the ") + outputs[i]->what + " '" + outputs[i]->path + "' is the log '" +
            log + "': an output never replaces a log");
        return false;
      }
    }
    for (size_t j = 0; j < i; ++j) {
      if (SameFile(outputs[i]->path, outputs[j]->path)) {
        Say(std::string("the ") + outputs[i]->what + " and the " + outputs[j]->what +
            " are one file, '" + outputs[i]->path + "'");
        return false;
      }
    }
  }
  return true;
}

void SayCannotWrite(const Output& output, const std::string& error) {
  Say(std::string("cannot write the ") + output.what + " '" + output.path + "': " + error);
}

// Reads every log into the summary (and the CSV rows), saying what was not read; the exit code
// that comes to.
int ReadLogs(const std::vector<std::string>& logs, visits::Summary& summary,
             visits::OutputFile* csv) {
  int code = 0;
  for (const std::string& log : logs) {
    LogRead read;
    std::string error;
    if (!ReadLog(log, summary, csv, read, error)) {
      Say("cannot read '" + log + "': " + error);
      code = kExitInput;
      continue;
    }
    if (read.visits == 0) {
      Say("'" + log + "' holds no visit line" +
          (read.lines == 0 ? std::string(": it is empty")
                           : " (" + read.firstReason + "): is it a visit log?"));
      code = kExitInput;
      continue;
    }
    for (const std::string& told : read.told) Say(log + ":" + told);
    if (read.unreadable > static_cast<long>(read.told.size())) {
      Say(log + ": " + std::to_string(read.unreadable - static_cast<long>(read.told.size())) +
          " more lines not read");
    }
  }
  return code;
}

// The table on standard output; the exit code that comes to.
int WriteTable(const visits::Summary& summary) {
  std::string table = visits::Table(summary);
  if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() ||
      std::fflush(stdout) != 0 || std::ferror(stdout)) {
    Say(std::string("cannot write the table to standard output: ") + std::strerror(errno));
    return kExitOutput;
  }
  return 0;
}

// Writes one output whole; false, said, when it cannot be.
bool WriteWhole(const Output& output, std::string_view content) {
  visits::OutputFile file;
  std::string error;
  bool written = file.Open(output.path, error);
  if (written) {
    file.Write(content);
    written = file.Commit(error);
  }
  if (!written) SayCannotWrite(output, error);
  return written;
}

// The chart of the steps, drawn by gnuplot, in its file; the exit code that comes to.
int WriteChart(const Output& chart, const visits::Summary& summary) {
  std::string png, error;
  visits::ChartResult result = visits::RunGnuplot(visits::ChartProgram(summary), png, error);
  if (result == visits::ChartResult::kDrawn) return WriteWhole(chart, png) ? 0 : kExitOutput;
  Say(result == visits::ChartResult::kNoGnuplot
          ? "gnuplot is not installed, so no chart was written (install the Debian package "
            "gnuplot-nox)"
          : error);
  return kExitNoChart;
}

int Run(int argc, char** argv) {
  Request request;
  if (std::optional<int> end = ReadArguments(argc, argv, request)) return *end;
  if (!OutputsApart(request)) return kExitBadUse;

  std::string error;
  std::unique_ptr<visits::OutputFile> csv;
  if (!request.csv.path.empty()) {
    csv = std::make_unique<visits::OutputFile>();
    if (!csv->Open(request.csv.path, error)) {
      SayCannotWrite(request.csv, error);
      return kExitOutput;
    }
    csv->Write(visits::CsvHeading());
  }
  visits::Summary summary;
  int code = ReadLogs(request.logs, summary, csv.get());
  if (summary.all.visits == 0) {
    Say("no visit to sum up");
    return kExitInput;
  }

  // The worst of what happened to the outputs: each is still tried.
  code = std::max(code, WriteTable(summary));
  if (csv && !csv->Commit(error)) {
    SayCannotWrite(request.csv, error);
    code = std::max(code, kExitOutput);
  }
  if (!request.html.path.empty() && !WriteWhole(request.html, visits::Html(summary))) {
    code = std::max(code, kExitOutput);
  }
  if (!request.chart.path.empty()) code = std::max(code, WriteChart(request.chart, summary));
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // A pipe whose reader has gone fails the write with its reason instead of ending the process
  // without a word.
  std::signal(SIGPIPE, SIG_IGN);
  return Run(argc, argv);
}
