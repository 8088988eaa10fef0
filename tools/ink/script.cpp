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

}  // namespace

int main(int argc, char** argv) {
  std::string data = "data/pendigits/pendigits-orig.tra";
  int writer = 0, height = 0, gap = 3;
  int field[4] = {0, 0, 0, 0};
  bool haveField = false;
  std::string text;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i past the value as well, so the loop does not meet it again as an argument. This is
    // what lets --gap take "-3", which would otherwise be refused for its dash.
    auto value = [&](int& out) { return i + 1 < argc && Number(argv[++i], out); };
    if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--writer") {
      if (!value(writer)) return Usage();
    } else if (a == "--height") {
      if (!value(height)) return Usage();
    } else if (a == "--gap") {
      if (!value(gap)) return Usage();
    } else if (a == "--field") {
      for (int& f : field) {
        if (!value(f)) return Usage();
      }
      haveField = true;
    } else if (text.empty() && !a.empty() && a[0] != '-') {
      text = a;
    } else {
      return Usage();
    }
  }
  // A height of at least 8 keeps the default digit height, H - 4, at 4 pixels or more.
  if (!haveField || text.empty() || field[2] < 4 || field[3] < 8) return Usage();
  if (height <= 0) height = field[3] - 4;

  std::vector<ink::PenSegment> digits;
  std::string error;
  if (!ink::ReadPenDataFile(data, digits, error)) {
    std::fprintf(stderr, "cafe-orsa-ink-script: %s\n", error.c_str());
    return 1;
  }
  // Laid out in the field's own coordinates, as the library reads it.
  orsa_ink::EntryLayout layout;
  layout.left = 2;
  // For a field 20 high the baseline is row 17, with rows 18 and 19 free beneath it, and the
  // default digits are 16 high.
  layout.baseline = field[3] - 3;
  layout.height = height;
  layout.gap = gap;
  std::vector<ink::InkStroke> strokes;
  if (!orsa_ink::LayOutEntry(digits, text, writer, layout, strokes, error)) {
    std::fprintf(stderr, "cafe-orsa-ink-script: %s\n", error.c_str());
    return 1;
  }
  // Only the first point of a stroke is tested; later points may run over the edge. The far bounds
  // are exclusive: in a field 60 wide, x = 59 passes and x = 60 fails.
  for (const ink::InkStroke& s : strokes) {
    const ink::InkPoint& p = s.front();
    if (p.x < 0 || p.y < 0 || p.x >= field[2] || p.y >= field[3]) {
      std::fprintf(stderr, "cafe-orsa-ink-script: a stroke would begin outside the field\n");
      return 1;
    }
  }
  // The entry is read back before anything is printed, so a failed run leaves standard output
  // empty.
  ink::EntryOptions options;
  options.fieldHeight = field[3];
  std::string read = ink::RecognizeEntry(strokes, options);
  if (read != text) {
    std::fprintf(stderr, "cafe-orsa-ink-script: writer %d's \"%s\" reads as \"%s\"\n", writer,
                 text.c_str(), read.c_str());
    return 1;
  }
  for (const ink::InkStroke& s : strokes) {
    std::string line = "stroke";
    for (const ink::InkPoint& p : s) {
      // Moves field coordinates onto the panel: the point (2, 17) in a field at (100, 40) is
      // printed as "102 57".
      line += " " + std::to_string(field[0] + p.x) + " " + std::to_string(field[1] + p.y);
    }
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
