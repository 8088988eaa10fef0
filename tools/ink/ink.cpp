// Recognises every segment of pen data files as one character and prints the labels, one a
// line ("?" where the ink was declined). With --score it compares them with the segments' own
// labels and prints accuracy per writer and per class, the confusion matrix, and how many were
// read wrong and how many declined.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "penlib/ink/pen_data.h"
#include "penlib/ink/recognizer.h"

namespace ink = penlib::ink;

namespace {

// The usage text; on standard output with exit status 0 when asked for (--help), on standard
// error with status 2 after a bad command line.
int Usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: cafe-orsa-ink [--score] [--field-height N] FILE...\n"
               "  Prints the recognised character of each segment of the pen data files.\n"
               "  --score           compare with the segments' labels; accuracy per writer and\n"
               "                    per class, confusion matrix, the wrong and the declined\n"
               "                    readings, the model's size (\"model: N bytes\") and what\n"
               "                    made it (\"fingerprint: ...\"), and a last line\n"
               "                    \"accuracy: ...\"\n"
               "  --field-height N  first scale each character to N pixels high and round its\n"
               "                    points to whole pixels, as ink in a field of that height\n"
               "  --help            print this and exit\n");
  return asked ? 0 : 2;
}

// Counts for one writer, one class or the whole run. Wrong readings have no field of their own:
// they are what is left of total after right and declined.
struct Tally {
  int right = 0;
  int declined = 0;
  int total = 0;
};

// Declined readings stay in the divisor, so they lower the accuracy as wrong ones do. An empty
// tally gives 0 instead of a division by zero.
double Percent(const Tally& t) {
  return t.total ? 100.0 * t.right / t.total : 0.0;
}

// What the command line asks for.
struct Request {
  bool score = false;
  int fieldHeight = 0;
  std::vector<std::string> files;
};

// Reads the command line into `request`; the exit code when the run ends there (0 after
// --help), nothing when it goes on.
std::optional<int> ReadArguments(int argc, char** argv, Request& request) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return Usage(true);
    } else if (a == "--score") {
      request.score = true;
    } else if (a == "--field-height") {
      if (i + 1 >= argc) return Usage();
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 4 || v > 10000) {
        std::fprintf(stderr, "--field-height: a number of pixels from 4 to 10000\n");
        return 2;
      }
      request.fieldHeight = static_cast<int>(v);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage();
    } else {
      request.files.push_back(a);
    }
  }
  if (request.files.empty()) return Usage();
  return std::nullopt;
}

// The readings compared with the segments' labels.
struct Scores {
  std::map<std::string, Tally> byWriter, byClass;
  std::map<std::string, std::map<std::string, int>> confusion;  // label, then reading
  Tally all;
};

// Reads every segment of the files: prints each reading, or with --score counts it. False, said,
// when a file cannot be read.
bool ReadFiles(const Request& request, Scores& scores) {
  for (const std::string& file : request.files) {
    std::vector<ink::PenSegment> segments;
    std::string error;
    if (!ink::ReadPenDataFile(file, segments, error)) {
      std::fprintf(stderr, "cafe-orsa-ink: %s\n", error.c_str());
      return false;
    }
    for (const ink::PenSegment& s : segments) {
      const ink::CharMatch m =
          request.fieldHeight > 0
              ? ink::RecognizeCharacter(ink::ScaleToHeight(s.strokes, request.fieldHeight))
              : ink::RecognizeCharacter(s.strokes);
      const std::string got = m.ch ? std::string(1, m.ch) : std::string("?");
      if (!request.score) {
        std::printf("%s\n", got.c_str());
        continue;
      }
      const bool right = got == s.label;
      const std::string writer =
          (request.files.size() > 1 ? file + ":" : std::string()) + std::to_string(s.writer);
      for (Tally* t : {&scores.byWriter[writer], &scores.byClass[s.label], &scores.all}) {
        ++t->total;
        t->right += right;
        t->declined += !m.ch;
      }
      ++scores.confusion[s.label][got];
    }
  }
  return true;
}

void PrintTallies(const Scores& scores) {
  std::printf("per writer:\n");
  for (const auto& [writer, t] : scores.byWriter)
    std::printf("  writer %-6s %6.2f%% (%d of %d, %d declined)\n", writer.c_str(), Percent(t),
                t.right, t.total, t.declined);
  std::printf("per class:\n");
  for (const auto& [label, t] : scores.byClass)
    std::printf("  class %-6s %6.2f%% (%d of %d, %d declined)\n", label.c_str(), Percent(t),
                t.right, t.total, t.declined);
}

void PrintConfusion(const Scores& scores) {
  // Columns: every label and every answer that occurred, "?" (nothing recognised) last.
  std::map<std::string, bool> columns;
  for (const auto& [label, row] : scores.confusion) {
    columns[label] = true;
    for (const auto& [got, n] : row)
      if (got != "?") columns[got] = true;
  }
  std::printf("confusion (rows: label, columns: recognised, ? = nothing):\n      ");
  for (const auto& [c, unused] : columns) std::printf(" %5s", c.c_str());
  std::printf(" %5s\n", "?");
  for (const auto& [label, row] : scores.confusion) {
    std::printf("  %-4s", label.c_str());
    for (const auto& [c, unused] : columns) {
      const auto it = row.find(c);
      std::printf(" %5d", it == row.end() ? 0 : it->second);
    }
    const auto it = row.find("?");
    std::printf(" %5d\n", it == row.end() ? 0 : it->second);
  }
}

void PrintTotals(const Tally& all) {
  const int wrong = all.total - all.right - all.declined;
  std::printf("wrong: %.2f%% (%d of %d)\n", all.total ? 100.0 * wrong / all.total : 0.0, wrong,
              all.total);
  std::printf("declined: %.2f%% (%d of %d)\n", all.total ? 100.0 * all.declined / all.total : 0.0,
              all.declined, all.total);
  std::printf("model: %zu bytes\n", ink::ModelBytes());
  std::printf("fingerprint: %s\n", ink::ModelFingerprint());
  std::printf("accuracy: %.2f%% (%d of %d)\n", Percent(all), all.right, all.total);
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (const std::optional<int> end = ReadArguments(argc, argv, request)) return *end;
  Scores scores;
  if (!ReadFiles(request, scores)) return 1;
  if (request.score) {
    PrintTallies(scores);
    PrintConfusion(scores);
    PrintTotals(scores.all);
  }
  return 0;
}
