#include "host/options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/script.h"

namespace {

bool ParseInt(const std::string& text, long min, long max, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0' || v < min || v > max) return false;
  value = v;
  return true;
}

bool ParseSpeed(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v) || v < 0.1 || v > 10) return false;
  value = v;
  return true;
}

// A whole number of decimal digits, 1 to `maxDigits` of them; the digits are counted before
// they are added up, so a field however long cannot overflow.
bool ParseDateField(const char*& p, int maxDigits, int& value) {
  // On success `p` is left at the first character after the digits, where the caller looks for the
  // separator. On failure it does not move.
  int n = 0;
  value = 0;
  while (p[n] >= '0' && p[n] <= '9') {
    // With maxDigits 2, the third digit of "123" makes n 3 and the field is refused rather than
    // cut short. Fewer digits are fine, so "2024-3-5" reads like "2024-03-05".
    if (++n > maxDigits) return false;
  }
  if (n == 0) return false;
  for (int i = 0; i < n; ++i) value = value * 10 + (p[i] - '0');
  p += n;
  return true;
}

// `date` is written only after every check has passed, so a refused text leaves the caller's value
// alone.
bool ParseDate(const std::string& text, machine::DosDate& date) {
  int y = 0, m = 0, d = 0;
  const char* p = text.c_str();
  // The chain stops at the first part that fails, so nothing after the terminating zero is ever
  // read: a text that ends early gives '\0' where '-' is wanted. The last test refuses anything
  // left over after the day.
  if (!ParseDateField(p, 4, y) || *p++ != '-' || !ParseDateField(p, 2, m) || *p++ != '-' ||
      !ParseDateField(p, 2, d) || *p != '\0') {
    return false;
  }
  // February is listed with 29 days so that the table serves every year; the 29th is checked
  // against the year further down.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be tested before the day, because it indexes kDays.
  if (y < 1980 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  // 2100 divides by 4 and by 100 but not by 400, so 2100-02-29 is refused, while 2000-02-29
  // passes.
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m == 2 && d == 29 && !leap) return false;
  date = machine::DosDate{y, m, d};
  return true;
}

// The options that take no value, each turning one switch on.
struct Switch {
  const char* name;
  bool HostOptions::*on;
};
constexpr Switch kSwitches[] = {
    {"--help", &HostOptions::help},
    {"-h", &HostOptions::help},
    {"--no-library", &HostOptions::noLibrary},
    {"--headless", &HostOptions::headless},
    {"--fullscreen", &HostOptions::fullscreen},
    {"--version", &HostOptions::version},
    {"--kiosk", &HostOptions::kiosk},
    {"--pointer", &HostOptions::pointer},
};

}  // namespace

// HostUsage appends this text as it stands, without wrapping, so its line breaks and widths are
// kept by hand.
const char* const kWindowKeysHelp =
    "  F1                  key help\n"
    "  F6 or Pause         pause a script being played, or go on\n"
    "  F7 / F8             turn the view a quarter counter-clockwise / clockwise\n"
    "  F9                  turn the view half round (reads a left-hand page upright)\n"
    "  F11 or Alt+Enter    fullscreen on or off\n"
    "  F12                 write the panel to DIR/snapshot-NNN.png\n"
    "  Ctrl+Alt+Q          end the run (the way out of --kiosk)\n"
    "Typed characters, Tab, Backspace, Enter and Escape go to the demonstration: typed\n"
    "characters go to the field with the keyboard focus; Tab moves the focus to the next\n"
    "field.\n";

const char* const kWindowKeysShort =
    "keys: F7/F8 quarter turn, F9 half turn, F11 fullscreen, F12 snapshot, F6 pause, "
    "Ctrl+Alt+Q end";

std::string HostUsage(const char* program) {
  std::string p = program ? program : "cafe-orsa";
  return "usage: " + p +
         " [options]\n"
         "Runs the Le Cafe Orsa demonstration on a stand-in pen tablet.\n"
         "\n"
         "  --no-library        start without the pen-interface library loaded\n"
         "  --vector N          interrupt vector 0x60..0x67 the library announces itself in\n"
         "                      (default 0x60)\n"
         "  --date YYYY-MM-DD   the tablet clock's date (default: today)\n"
         "  --headless          no window: pen input comes from --script only\n"
         "  --script FILE       play pen and key input from FILE (see docs/script-format.md)\n"
         "  --speed X           play a script in a window X times as fast, 0.1..10 (default 1)\n"
         "  --record FILE       write the visit in the window (a played script included) as a\n"
         "                      script\n"
         "  --snapshots DIR     where snapshot commands and F12 write PNG files (default .)\n"
         "  --trace FILE        write one line per library call to FILE\n"
         "  --scale N           device pixels per panel pixel, 1..8 (default: the largest\n"
         "                      that fits the screen; a scale too large is lowered)\n"
         "  --fit sharp|integer how the panel fills the window: sharp fills it (whole\n"
         "                      numbers where they fill it nearly as well), integer keeps\n"
         "                      whole numbers (default: sharp fullscreen, integer in a window)\n"
         "  --fullscreen        fill the screen with the window\n"
         "  --kiosk             for a stand left alone: fullscreen, no pointer, no close by\n"
         "                      the window manager; after QUIT or a spell without input the\n"
         "                      visit starts again (Ctrl+Alt+Q ends the run)\n"
         "  --pointer           with --kiosk: show the pointer (a stand with a mouse)\n"
         "  --idle-reset S      with --kiosk: seconds without input before a visit starts\n"
         "                      again, 10..86400 (default 120)\n"
         "  --attract FILE      with --kiosk: a script played while nobody uses the panel;\n"
         "                      the first touch stops it and starts a fresh visit\n"
         "  --version           show the version\n"
         "  --help              show this text\n"
         "\n"
         "Keys in the window:\n" +
         kWindowKeysHelp;
}

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
  bool idleResetGiven = false;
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
    auto needValue = [&](std::string& out) {
      if (hasInlineValue) {
        out = value;
        return true;
      }
      if (i + 1 >= argc) {
        error = "option " + script::Quote(arg) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    auto noValue = [&]() {
      if (hasInlineValue) {
        error = "option " + script::Quote(arg) + " takes no value";
        return false;
      }
      return true;
    };
    const auto* switchOption = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                            [&](const Switch& s) { return arg == s.name; });
    if (switchOption != std::end(kSwitches)) {
      if (!noValue()) return false;
      options.*(switchOption->on) = true;
    } else if (arg == "--speed") {
      std::string v;
      if (!needValue(v)) return false;
      if (!ParseSpeed(v, options.speed)) {
        error = "--speed takes a number from 0.1 to 10, not " + script::Quote(v);
        return false;
      }
    } else if (arg == "--idle-reset") {
      std::string v;
      if (!needValue(v)) return false;
      if (!ParseInt(v, 10, 86400, options.idleResetSeconds)) {
        error = "--idle-reset takes whole seconds from 10 to 86400, not " + script::Quote(v);
        return false;
      }
      idleResetGiven = true;
    } else if (arg == "--attract") {
      if (!needValue(options.attract)) return false;
    } else if (arg == "--vector") {
      std::string v;
      long n = 0;
      if (!needValue(v)) return false;
      if (!ParseInt(v, 0x60, 0x67, n)) {
        error = "--vector takes a vector from 0x60 to 0x67, not " + script::Quote(v);
        return false;
      }
      options.vector = static_cast<uint8_t>(n);
    } else if (arg == "--date") {
      std::string v;
      machine::DosDate d;
      if (!needValue(v)) return false;
      if (!ParseDate(v, d)) {
        error = "--date takes a date YYYY-MM-DD from 1980 on, not " + script::Quote(v);
        return false;
      }
      options.date = d;
    } else if (arg == "--scale") {
      std::string v;
      long n = 0;
      if (!needValue(v)) return false;
      if (!ParseInt(v, 1, 8, n)) {
        error = "--scale takes a whole number from 1 to 8, not " + script::Quote(v);
        return false;
      }
      options.scale = static_cast<int>(n);
    } else if (arg == "--fit") {
      std::string v;
      if (!needValue(v)) return false;
      if (v == "sharp") {
        options.fit = view::FitMode::kSharp;
      } else if (v == "integer") {
        options.fit = view::FitMode::kInteger;
      } else {
        error = "--fit takes sharp or integer, not " + script::Quote(v);
        return false;
      }
    } else if (arg == "--script") {
      if (!options.script.empty()) {
        error = "--script is given twice; one script is played (join them into one file)";
        return false;
      }
      if (!needValue(options.script)) return false;
    } else if (arg == "--record") {
      if (!needValue(options.record)) return false;
    } else if (arg == "--snapshots") {
      if (!needValue(options.snapshots)) return false;
    } else if (arg == "--trace") {
      if (!needValue(options.trace)) return false;
    } else {
      error = "unknown option " + script::Quote(argv[i]);
      return false;
    }
  }
  if (!options.kiosk && (idleResetGiven || !options.attract.empty() || options.pointer)) {
    error = std::string(idleResetGiven    ? "--idle-reset"
                        : options.pointer ? "--pointer"
                                          : "--attract") +
            " goes with --kiosk";
    return false;
  }
  if (options.headless && options.script.empty()) {
    error = "--headless needs --script FILE: without a window the pen input comes from a script";
    return false;
  }
  return true;
}
