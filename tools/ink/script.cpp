// Writes the `stroke` lines of a headless script that write an entry in a form field with the
// training writers' digits, at field size and at the field's place on the panel.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/ink/entry_ink.h"

namespace ink = penlib::ink;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: cafe-orsa-ink-script [--data FILE] [--writer N] [--height H] [--gap G]\n"
               "                            --field X Y W H TEXT\n"
               "  Prints one `stroke` line per pen stroke writing TEXT (digits and '.') in the\n"
               "  field at X Y (panel pixels), W x H: digits H - 4 pixels high (or --height),\n"
               "  standing 2 pixels above the field's bottom, from 2 pixels right of its left,\n"
               "  --gap pixels apart (3), each the first sample of the digit by writer N (0) of\n"
               "  the pen data FILE (data/pendigits/pendigits-orig.tra). Fails when a stroke\n"
               "  would begin outside the field or the recogniser reads other than TEXT.\n");
  return 2;
}

// Accepts the whole string or nothing: "12" gives 12, while "12a" and an empty string fail, as
// does a value beyond 10000 either way. `out` is written only on success, so a default survives a
// refusal.
bool Number(const char* s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < -10000 || v > 10000) return false;
  out = static_cast<int>(v);
  return true;
}

// What the command line asks for.
struct Request {
  std::string data = "data/pendigits/pendigits-orig.tra";
  int writer = 0, height = 0, gap = 3;
  int field[4] = {0, 0, 0, 0};  // X Y W H
  bool haveField = false;
  std::string text;
};

// The options that take one number.
struct NumberOption {
  const char* name;
  int Request::*value;
};
constexpr NumberOption kNumberOptions[] = {
    {"--writer", &Request::writer},
    {"--height", &Request::height},
    {"--gap", &Request::gap},
};

const NumberOption* NumberOptionOf(const std::string& arg) {
  for (const NumberOption& o : kNumberOptions) {
    if (arg == o.name) return &o;
  }
  return nullptr;
}

// Reads the command line into `request`; false when it is not one to run.
bool ReadArguments(int argc, char** argv, Request& request) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](int& out) { return i + 1 < argc && Number(argv[++i], out); };
    if (a == "--data" && i + 1 < argc) {
      request.data = argv[++i];
    } else if (const NumberOption* o = NumberOptionOf(a)) {
      if (!value(request.*o->value)) return false;
    } else if (a == "--field") {
      for (int& f : request.field) {
        if (!value(f)) return false;
      }
      request.haveField = true;
    } else if (request.text.empty() && !a.empty() && a[0] != '-') {
      request.text = a;
    } else {
      return false;
    }
  }
  const int* field = request.field;
  if (!request.haveField || request.text.empty() || field[2] < 4 || field[3] < 8) return false;
  if (request.height <= 0) request.height = field[3] - 4;
  return true;
}

// Lays out the entry's strokes in the field's own coordinates, as the library reads it, and
// checks that each begins inside the field and that the recogniser reads the text; false, said,
// when not.
bool WriteEntry(const Request& request, std::vector<ink::InkStroke>& strokes) {
  std::vector<ink::PenSegment> digits;
  std::string error;
  if (!ink::ReadPenDataFile(request.data, digits, error)) {
    std::fprintf(stderr, "cafe-orsa-ink-script: %s\n", error.c_str());
    return false;
  }
  const int* field = request.field;
  orsa_ink::EntryLayout layout;
  layout.left = 2;
  layout.baseline = field[3] - 3;
  layout.height = request.height;
  layout.gap = request.gap;
  if (!orsa_ink::LayOutEntry(digits, request.text, request.writer, layout, strokes, error)) {
    std::fprintf(stderr, "cafe-orsa-ink-script: %s\n", error.c_str());
    return false;
  }
  for (const ink::InkStroke& s : strokes) {
    const ink::InkPoint& p = s.front();
    if (p.x < 0 || p.y < 0 || p.x >= field[2] || p.y >= field[3]) {
      std::fprintf(stderr, "cafe-orsa-ink-script: a stroke would begin outside the field\n");
      return false;
    }
  }
  ink::EntryOptions options;
  options.fieldHeight = field[3];
  std::string read = ink::RecognizeEntry(strokes, options);
  if (read != request.text) {
    std::fprintf(stderr, "cafe-orsa-ink-script: writer %d's \"%s\" reads as \"%s\"\n",
                 request.writer, request.text.c_str(), read.c_str());
    return false;
  }
  return true;
}

// One `stroke` line per stroke, at the field's place on the panel.
void PrintStrokes(const Request& request, const std::vector<ink::InkStroke>& strokes) {
  for (const ink::InkStroke& s : strokes) {
    std::string line = "stroke";
    for (const ink::InkPoint& p : s) {
      line += " " + std::to_string(request.field[0] + p.x) + " " +
              std::to_string(request.field[1] + p.y);
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  if (!ReadArguments(argc, argv, request)) return Usage();
  std::vector<ink::InkStroke> strokes;
  if (!WriteEntry(request, strokes)) return 1;
  PrintStrokes(request, strokes);
  return 0;
}
