// The host's command line: how the stand-in tablet is set up before the program runs. The
// program itself sees only its own path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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
  int scale = 2;
  bool fullscreen = false;
};

// Parses argv[1..]; false with a message in `error` for an unknown option or a bad value.
bool ParseHostOptions(int argc, char** argv, HostOptions& options, std::string& error);

std::string HostUsage(const char* program);

constexpr int kUsageExitCode = 2;
