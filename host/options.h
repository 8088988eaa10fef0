// The host's command line: how the stand-in tablet is set up before the program runs. The
// program itself sees only its own path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/view.h"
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
};

// Parses argv[1..]; false with a message in `error` for an unknown option or a bad value.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

std::string HostUsage(const char* program);

// The keys of the window, as `--help` and the window's key help show them.
extern const char* const kWindowKeysHelp;
// The same in one line, for a window title.
extern const char* const kWindowKeysShort;

constexpr int kUsageExitCode = 2;

// What `--version` tells.
constexpr const char* kHostVersion = "1.0";
