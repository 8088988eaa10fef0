// Choosing a backend from a platform's table: the first driver the options ask for, refused
// options said before the script is read, a script with an error said before anything opens.
#include "host/core/backends.h"

#include <gtest/gtest.h>

#include <string>

#include "host/core/run_end.h"
#include "host/desktop/headless_backend.h"

namespace {

std::string opened;  // the name of the driver last opened

template <const char* kName>
std::unique_ptr<HostBackend> Open(const HostOptions&, script::Script steps, std::string&, int&) {
  opened = kName;
  return std::make_unique<HeadlessBackend>(std::move(steps), ".");
}

constexpr char kHeadless[] = "headless";
constexpr char kWindow[] = "window";

bool AsksHeadless(const HostOptions& options) {
  return options.headless;
}

bool RefusesRecord(const HostOptions& options, std::string& error) {
  if (options.record.empty()) return true;
  error = "no --record here";
  return false;
}

constexpr BackendDriver kTable[] = {
    {.name = kHeadless, .asks = AsksHeadless, .takes = RefusesRecord, .create = Open<kHeadless>},
    {.name = kWindow, .asks = AsksAlways, .takes = nullptr, .create = Open<kWindow>},
};

TEST(Backends, TheFirstDriverTheOptionsAskForOpens) {
  struct Case {
    bool headless;
    std::string record, script;
    const char* opens;  // null: nothing opens
    int exitCode;
    const char* error;
  };
  const Case cases[] = {
      {true, "", "", kHeadless, 0, ""},
      {false, "", "", kWindow, 0, ""},
      {false, "r.txt", "", kWindow, 0, ""},
      // Refused before the script is read: the missing script is not what is said.
      {true, "r.txt", "/nonexistent/s.txt", nullptr, kUsageExitCode, "no --record here"},
      {false, "", "/nonexistent/s.txt", nullptr, kExitScriptError, "/nonexistent/s.txt: cannot"},
  };
  for (const Case& c : cases) {
    HostOptions options;
    options.headless = c.headless;
    options.record = c.record;
    options.script = c.script;
    opened.clear();
    std::string error;
    int exitCode = 0;
    auto backend = CreateBackend(kTable, options, error, exitCode);
    EXPECT_EQ(backend != nullptr, c.opens != nullptr) << error;
    EXPECT_EQ(opened, c.opens ? c.opens : "");
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  HostOptions options;
  std::string error;
  int exitCode = 0;
  EXPECT_FALSE(CreateBackend(BackendTable(kTable).first(1), options, error, exitCode));
  EXPECT_EQ(exitCode, kExitNoDisplay);
  EXPECT_EQ(error, "none of this build's backends (headless) runs with these options");
}

}  // namespace
