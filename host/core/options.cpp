// The host's options as one table (name, value, range, help and how each is read), the usage text
// made from it, and the parser: --name VALUE or --name=VALUE, options given once, options that go
// with another, and a one-line error for anything else. Used by main, the fuzzer and host tests.
#include "host/core/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "host/core/script.h"
#include "host/core/visitor_keys.h"

namespace {

// A whole number of decimal digits, 1 to `maxDigits` of them; the digits are counted before
// they are added up, so a field however long cannot overflow.
bool ParseDateField(const char*& p, int maxDigits, int& value) {
  int n = 0;
  value = 0;
  while (p[n] >= '0' && p[n] <= '9') {
    if (++n > maxDigits) return false;
  }
  if (n == 0) return false;
  for (int i = 0; i < n; ++i) value = value * 10 + (p[i] - '0');
  p += n;
  return true;
}

bool ParseDate(const std::string& text, machine::DosDate& date) {
  int y = 0, m = 0, d = 0;
  const char* p = text.c_str();
  if (!ParseDateField(p, 4, y) || *p++ != '-' || !ParseDateField(p, 2, m) || *p++ != '-' ||
      !ParseDateField(p, 2, d) || *p != '\0') {
    return false;
  }
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1980 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m == 2 && d == 29 && !leap) return false;
  date = machine::DosDate{y, m, d};
  return true;
}

// The readers of the table's entries.
template <bool HostOptions::*kMember>
bool ReadSwitch(const HostOption&, const std::string&, HostOptions& options) {
  options.*kMember = true;
  return true;
}

template <std::string HostOptions::*kMember>
bool ReadText(const HostOption&, const std::string& text, HostOptions& options) {
  options.*kMember = text;
  return true;
}

// A whole number (decimal, or hexadecimal after 0x) within the option's range.
template <auto kMember>
bool ReadWhole(const HostOption& option, const std::string& text, HostOptions& options) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0' || errno != 0 || v < option.min || v > option.max) return false;
  options.*kMember = static_cast<std::remove_reference_t<decltype(options.*kMember)>>(v);
  return true;
}

template <double HostOptions::*kMember>
bool ReadDecimal(const HostOption& option, const std::string& text, HostOptions& options) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || v < option.min || v > option.max) return false;
  options.*kMember = v;
  return true;
}

bool ReadDate(const HostOption&, const std::string& text, HostOptions& options) {
  machine::DosDate date;
  if (!ParseDate(text, date)) return false;
  options.date = date;
  return true;
}

// A stand's name: 1 to 64 printable ASCII characters, so that it reads the same in the visit
// log, the metrics and a spreadsheet.
bool ReadStand(const HostOption&, const std::string& text, HostOptions& options) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  options.stand = text;
  return true;
}

bool ReadFit(const HostOption&, const std::string& text, HostOptions& options) {
  if (text == "sharp") {
    options.fit = view::FitMode::kSharp;
  } else if (text == "integer") {
    options.fit = view::FitMode::kInteger;
  } else {
    return false;
  }
  return true;
}

// Help texts are wrapped to this many columns of the usage.
constexpr size_t kUsageColumns = 88;
// The help text starts in this column, after the name and its value.
constexpr size_t kUsageHelpColumn = 22;

// After the keys of the window (the visitor's keys): the keys that go to the demonstration.
constexpr const char* kLibraryKeysHelp =
    "Typed characters, Tab, Backspace, Enter and Escape go to the demonstration: typed\n"
    "characters go to the field with the keyboard focus; Tab moves the focus to the next\n"
    "field.\n";

}  // namespace

const std::vector<HostOption>& HostOptionTable() {
  static const std::vector<HostOption> table = {
      {.name = "--no-library",
       .read = ReadSwitch<&HostOptions::noLibrary>,
       .help = "start without the pen-interface library loaded"},
      {.name = "--vector",
       .value = "N",
       .read = ReadWhole<&HostOptions::vector>,
       .min = 0x60,
       .max = 0x67,
       .hex = true,
       .takes = "a vector",
       .help = "interrupt vector 0x60..0x67 the library announces itself in (default 0x60)"},
      {.name = "--date",
       .value = "YYYY-MM-DD",
       .read = ReadDate,
       .takes = "a date YYYY-MM-DD from 1980 on",
       .help = "the tablet clock's date (default: today)"},
      {.name = "--headless",
       .read = ReadSwitch<&HostOptions::headless>,
       .help = "no window: pen input comes from --script only"},
      {.name = "--script",
       .value = "FILE",
       .read = ReadText<&HostOptions::script>,
       .once = "one script is played (join them into one file)",
       .help = "play pen and key input from FILE (see docs/script-format.md)"},
      {.name = "--speed",
       .value = "X",
       .read = ReadDecimal<&HostOptions::speed>,
       .min = 0.1,
       .max = 10,
       .takes = "a number",
       .help = "play a script in a window X times as fast, 0.1..10 (default 1)"},
      {.name = "--record",
       .value = "FILE",
       .read = ReadText<&HostOptions::record>,
       .help = "write the visit in the window (a played script included) as a script"},
      {.name = "--snapshots",
       .value = "DIR",
       .read = ReadText<&HostOptions::snapshots>,
       .help = "where snapshot commands and F12 write PNG files (default .)"},
      {.name = "--trace",
       .value = "FILE",
       .read = ReadText<&HostOptions::trace>,
       .help = "write one line per library call to FILE"},
      {.name = "--scale",
       .value = "N",
       .read = ReadWhole<&HostOptions::scale>,
       .min = 1,
       .max = 8,
       .takes = "a whole number",
       .help = "device pixels per panel pixel, 1..8 (default: the largest that fits the "
               "screen; a scale too large is lowered)"},
      {.name = "--fit",
       .value = "sharp|integer",
       .read = ReadFit,
       .takes = "sharp or integer",
       .help = "how the panel fills the window: sharp fills it (whole numbers where they fill "
               "it nearly as well), integer keeps whole numbers (default: sharp fullscreen, "
               "integer in a window)"},
      {.name = "--fullscreen",
       .read = ReadSwitch<&HostOptions::fullscreen>,
       .help = "fill the screen with the window"},
      {.name = "--kiosk",
       .read = ReadSwitch<&HostOptions::kiosk>,
       .help = "for a stand left alone: fullscreen, no pointer, no close by the window "
               "manager, no keys that end the run; after QUIT or a spell without input the "
               "visit starts again"},
      {.name = "--pointer",
       .read = ReadSwitch<&HostOptions::pointer>,
       .goesWith = "--kiosk",
       .help = "with --kiosk: show the pointer (a stand with a mouse)"},
      {.name = "--idle-reset",
       .value = "S",
       .read = ReadWhole<&HostOptions::idleResetSeconds>,
       .min = 10,
       .max = 86400,
       .takes = "whole seconds",
       .goesWith = "--kiosk",
       .help = "with --kiosk: seconds without input before a visit starts again, 10..86400 "
               "(default 120)"},
      {.name = "--attract",
       .value = "FILE",
       .read = ReadText<&HostOptions::attract>,
       .goesWith = "--kiosk",
       .help = "with --kiosk: a script played while nobody uses the panel; the first touch "
               "stops it and starts a fresh visit"},
      {.name = "--kiosk-help",
       .read = ReadSwitch<&HostOptions::kioskHelp>,
       .goesWith = "--kiosk",
       .help = "with --kiosk: F1 shows the key help"},
      {.name = "--kiosk-view-keys",
       .read = ReadSwitch<&HostOptions::kioskViewKeys>,
       .goesWith = "--kiosk",
       .help = "with --kiosk: F7, F8 and F9 turn the view"},
      {.name = "--kiosk-quit-keys",
       .read = ReadSwitch<&HostOptions::kioskQuitKeys>,
       .goesWith = "--kiosk",
       .help = "with --kiosk: Ctrl+Alt+Q ends the run (exit code 0), the owner's way out; the "
               "key help never shows it"},
      {.name = "--visit-log",
       .value = "FILE",
       .read = ReadText<&HostOptions::visitLog>,
       .help = "add one line per visit to FILE (JSON; see docs/host.md)"},
      {.name = "--stand",
       .value = "NAME",
       .read = ReadStand,
       .takes = "a name of 1 to 64 printable ASCII characters",
       .help = "the stand's name in the visit log and the metrics (default: the host's name)"},
      {.name = "--metrics",
       .value = "FILE",
       .read = ReadText<&HostOptions::metrics>,
       .goesWith = "--kiosk",
       .help = "with --kiosk: write the stand's counters to FILE (Prometheus text format) after "
               "each visit, for node_exporter's textfile collector"},
      {.name = "--version", .read = ReadSwitch<&HostOptions::version>, .help = "show the version"},
      {.name = "--help",
       .alias = "-h",
       .read = ReadSwitch<&HostOptions::help>,
       .help = "show this text"},
  };
  return table;
}

std::string HostOptionRange(const HostOption& option) {
  if (option.min == 0 && option.max == 0) return "";
  char text[64];
  if (option.hex) {
    std::snprintf(text, sizeof text, "0x%lX to 0x%lX", static_cast<long>(option.min),
                  static_cast<long>(option.max));
  } else {
    std::snprintf(text, sizeof text, "%g to %g", option.min, option.max);
  }
  return text;
}

std::string HostUsage(const char* program) {
  std::string p = program ? program : "cafe-orsa";
  std::string usage = "usage: " + p +
                      " [options]\n"
                      "Runs the Le Cafe Orsa demonstration on a stand-in pen tablet.\n"
                      "\n";
  for (const HostOption& o : HostOptionTable()) {
    std::string line = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
    // The help's words, wrapped; it starts on the next line after a long name.
    if (line.size() >= kUsageHelpColumn) {
      usage += line + "\n";
      line.clear();
    }
    std::string_view words = o.help;
    while (!words.empty()) {
      size_t end = words.find(' ');
      std::string_view word = words.substr(0, end);
      words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
      if (line.size() > kUsageHelpColumn && line.size() + 1 + word.size() > kUsageColumns) {
        usage += line + "\n";
        line.clear();
      }
      if (line.size() < kUsageHelpColumn) {
        line.resize(kUsageHelpColumn, ' ');
      } else {
        line += ' ';
      }
      line += word;
    }
    usage += line + "\n";
  }
  return usage + "\nKeys in the window:\n" + VisitorKeysUsage() + kLibraryKeysHelp;
}

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  const std::vector<HostOption>& table = HostOptionTable();
  std::vector<bool> given(table.size(), false);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasInlineValue = false;
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasInlineValue = true;
    }
    const auto found = std::find_if(table.begin(), table.end(), [&](const HostOption& o) {
      return arg == o.name || (o.alias && arg == o.alias);
    });
    if (found == table.end()) {
      error = "unknown option " + script::Quote(argv[i]);
      return false;
    }
    const HostOption& option = *found;
    const size_t index = static_cast<size_t>(found - table.begin());
    if (option.once && given[index]) {
      error = std::string(option.name) + " is given twice; " + option.once;
      return false;
    }
    given[index] = true;
    if (!option.value) {
      if (hasInlineValue) {
        error = "option " + script::Quote(arg) + " takes no value";
        return false;
      }
    } else if (!hasInlineValue) {
      if (i + 1 >= argc) {
        error = "option " + script::Quote(arg) + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (!option.read(option, value, options)) {
      std::string range = HostOptionRange(option);
      error = std::string(option.name) + " takes " + (option.takes ? option.takes : "a value") +
              (range.empty() ? "" : " from " + range) + ", not " + script::Quote(value);
      return false;
    }
  }
  for (size_t i = 0; i < table.size(); ++i) {
    const char* with = table[i].goesWith;
    if (!given[i] || !with) continue;
    const auto needed = std::find_if(table.begin(), table.end(), [&](const HostOption& o) {
      return std::strcmp(o.name, with) == 0;
    });
    if (needed == table.end() || !given[static_cast<size_t>(needed - table.begin())]) {
      error = std::string(table[i].name) + " goes with " + with;
      return false;
    }
  }
  if (options.headless && options.script.empty()) {
    error = "--headless needs --script FILE: without a window the pen input comes from a script";
    return false;
  }
  return true;
}
