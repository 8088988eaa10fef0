// The host's command line: how the stand-in tablet is set up before the program runs. The
// program itself sees only its own path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/view.h"
#include "machine/machine.h"

struct HostOptions {
  bool help = false;
  bool noLibrary = false;
  uint8_t vector = 0x60;
  std::optional<machine::DosDate> date;
  bool headless = false;
  std::string script;
  std::string record;
  std::string snapshots = ".";
  std::string trace;
  int scale = 0;                     // 0: the largest that fits the screen
  std::optional<view::FitMode> fit;  // unset: sharp filling a screen, whole in a window
  bool pointer = false;              // kiosk: show the pointer
  bool fullscreen = false;
  bool version = false;
  double speed = 1;
  bool kiosk = false;
  long idleResetSeconds = 120;
  std::string attract;
  std::string visitLog;
  std::string stand;    // empty: the host's name
  std::string metrics;  // kiosk: the Prometheus text file of the stand's counters
  // In kiosk mode: F1 shows the key help, F7/F8/F9 turn the view, Ctrl+Alt+Q ends the run.
  bool kioskHelp = false;
  bool kioskViewKeys = false;
  bool kioskQuitKeys = false;
};

// One option of the host, as the parser, the usage text and the host guide know it. Adding an
// option is adding one entry to the table in options.cpp.
struct HostOption {
  const char* name;             // "--scale"
  const char* alias = nullptr;  // a second name ("-h")
  const char* value = nullptr;  // the value's name in the usage ("N"); null: takes no value
  // Reads the value (an empty text for an option without one) into the options; false when
  // it is not a value the option takes.
  bool (*read)(const HostOption& option, const std::string& text, HostOptions& options);
  // The range of a number's value: refusals and the host guide say "from MIN to MAX".
  double min = 0, max = 0;
  bool hex = false;  // the range is written in hexadecimal
  // What a refused value is told the option takes, before the range ("a whole number").
  const char* takes = nullptr;
  const char* goesWith = nullptr;  // an option it is refused without ("--kiosk")
  const char* once = nullptr;      // refused when given twice, with this reason
  const char* help = "";           // the usage text, wrapped there
};

// Every option, in the order the usage lists them.
const std::vector<HostOption>& HostOptionTable();
// "MIN to MAX" of an option with a range, as refusals and the host guide write it; empty
// without one.
std::string HostOptionRange(const HostOption& option);

// Parses argv[1..]; false with a message in `error` for an unknown option or a bad value.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

std::string HostUsage(const char* program);

constexpr int kUsageExitCode = 2;

// What `--version` tells.
constexpr const char* kHostVersion = "1.0";
