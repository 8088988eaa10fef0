#include "host/options.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ParseInt(const std::string& text, long min, long max, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0' || v < min || v > max) return false;
  value = v;
  return true;
}

bool ParseDate(const std::string& text, machine::DosDate& date) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3) return false;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1980 || y > 9999 || m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (m == 2 && d == 29 && !leap) return false;
  date = machine::DosDate{y, m, d};
  return true;
}

}  // namespace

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
         "  --record FILE       write the pen and keys used in the window as a script\n"
         "  --snapshots DIR     where snapshot commands and F12 write PNG files (default .)\n"
         "  --trace FILE        write one line per library call to FILE\n"
         "  --scale N           window pixels per panel pixel, 1..8 (default 2)\n"
         "  --fullscreen        fill the screen with the window\n"
         "  --help              show this text\n";
}

bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error) {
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
        error = "option " + arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    auto noValue = [&]() {
      if (hasInlineValue) {
        error = "option " + arg + " takes no value";
        return false;
      }
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      if (!noValue()) return false;
      options.help = true;
    } else if (arg == "--no-library") {
      if (!noValue()) return false;
      options.noLibrary = true;
    } else if (arg == "--headless") {
      if (!noValue()) return false;
      options.headless = true;
    } else if (arg == "--fullscreen") {
      if (!noValue()) return false;
      options.fullscreen = true;
    } else if (arg == "--vector") {
      std::string v;
      long n = 0;
      if (!needValue(v)) return false;
      if (!ParseInt(v, 0x60, 0x67, n)) {
        error = "--vector takes a vector from 0x60 to 0x67, not '" + v + "'";
        return false;
      }
      options.vector = static_cast<uint8_t>(n);
    } else if (arg == "--date") {
      std::string v;
      machine::DosDate d;
      if (!needValue(v)) return false;
      if (!ParseDate(v, d)) {
        error = "--date takes a date YYYY-MM-DD from 1980 on, not '" + v + "'";
        return false;
      }
      options.date = d;
    } else if (arg == "--scale") {
      std::string v;
      long n = 0;
      if (!needValue(v)) return false;
      if (!ParseInt(v, 1, 8, n)) {
        error = "--scale takes a whole number from 1 to 8, not '" + v + "'";
        return false;
      }
      options.scale = static_cast<int>(n);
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
      error = "unknown option '" + std::string(argv[i]) + "'";
      return false;
    }
  }
  if (options.headless && options.script.empty()) {
    error = "--headless needs --script FILE: without a window the pen input comes from a script";
    return false;
  }
  return true;
}
