// The host's command line as its user meets it: the options, their refusals and the program
// without the library.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "host/core/options.h"
#include "tests/support/run_command.h"

namespace {

using testing_support::RunProgram;
using testing_support::Streams;

// Without the library the program says so on standard output alone and ends with 255.
TEST(Program, WithoutTheLibraryItSaysSoAndEndsWith255) {
  // The comparison is exact, so the carriage return before the newline is part of what the program
  // must print.
  auto out = RunProgram("--no-library");
  EXPECT_EQ(out.output, "Quillet library not present or initialized\r\n");
  EXPECT_EQ(out.exitCode, 255);
  // A second run collects standard error; its being empty shows that the message went to standard
  // output.
  EXPECT_EQ(RunProgram("--no-library", Streams::kErr).output, "");
}

// A refused command line ends with 2, whether the name is unknown or the value is bad: 0x68 is one
// past the last vector, 0x67. Asking for help is no error and ends with 0.
TEST(Program, UnknownOptionGivesUsageAndExitCode2) {
  EXPECT_EQ(RunProgram("--frobnicate").exitCode, 2);
  EXPECT_EQ(RunProgram("--vector 0x68").exitCode, 2);
  EXPECT_EQ(RunProgram("--help").exitCode, 0);
}

TEST(Program, BadOptionSaysWhyInOneLineAndPointsToHelp) {
  auto run = RunProgram("--frobnicate", Streams::kErr);
  EXPECT_EQ(run.exitCode, 2);
  // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
  EXPECT_EQ(run.output.rfind("cafe-orsa: ", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("--frobnicate"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("--help' for the options.\n"), std::string::npos) << run.output;
  // Two newlines in all: one ends the reason, the other the pointer to --help.
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2) << run.output;
}

// The error echoes what the user typed, so its length and characters must not depend on the input.
// The three cases put bad text in a separate value, in a value joined by '=' and in the option
// name itself.
TEST(HostOptions, ARefusalQuotesTheArgumentCutAndWithoutControlCharacters) {
  std::string longValue(100000, '7');
  // A newline would break the one-line message, and ESC [2J sent raw would clear the user's
  // terminal.
  std::string odd = "--date=\n1990\x1b[2J";
  std::vector<std::string> args[] = {{"--scale", longValue}, {odd}, {"--" + longValue}};
  for (auto& a : args) {
    std::vector<char*> argv{const_cast<char*>("cafe-orsa")};
    // The pointers lead into the strings of `a`, which outlive the call.
    for (auto& w : a) argv.push_back(w.data());
    HostOptions o;
    std::string error;
    ASSERT_FALSE(ParseHostOptions(static_cast<int>(argv.size()), argv.data(), o, error));
    EXPECT_LT(error.size(), 120u) << error;
    EXPECT_EQ(error.find_first_of("\n\x1b"), std::string::npos) << error;
  }
}

TEST(HostOptions, ParsesValuesAndRefusesBadOnes) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  // The huge date parts are 2^32 plus a plausible number: 4294969276 is 2^32 + 1980, 4294967299 is
  // 2^32 + 3 and 4294967311 is 2^32 + 15. A parser that cut them to 32 bits would accept them as
  // 1980, March and the 15th. 0x5F lies just below the first vector, and the two 29ths of February
  // tell a leap year from a common one.
  const Case cases[] = {
      {{"--vector", "0x63"}, true},
      {{"--vector=0x67"}, true},
      {{"--vector", "0x5F"}, false},
      {{"--vector"}, false},
      {{"--date", "1990-03-15"}, true},
      {{"--date", "1990-02-30"}, false},
      {{"--date", "2024-02-29"}, true},
      {{"--date", "2023-02-29"}, false},
      {{"--date", "4294969276-01-01"}, false},
      {{"--date", "1990-4294967299-01"}, false},
      {{"--date", "1990-03-4294967311"}, false},
      {{"--date", "1990-3-5"}, true},
      {{"--date", "1990-03-15x"}, false},
      {{"--date", "1990-03"}, false},
      {{"--scale", "9"}, false},
      {{"--fit", "sharp"}, true},
      {{"--fit=integer"}, true},
      {{"--fit", "smooth"}, false},
      {{"--kiosk", "--pointer"}, true},
      {{"--pointer"}, false},  // goes with --kiosk
      {{"--headless"}, false},
      {{"--headless", "--script", "x"}, true},
      {{"--no-library=1"}, false},
      {{"extra"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("cafe-orsa")};
    // The cast only fits argv's type; the cases are const, so the parser must not write through
    // these pointers.
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    HostOptions o;
    std::string error;
    EXPECT_EQ(ParseHostOptions(static_cast<int>(argv.size()), argv.data(), o, error), c.ok)
        << c.args[0] << " " << error;
  }
  HostOptions o;
  std::string error;
  char* argv[] = {const_cast<char*>("x"), const_cast<char*>("--vector"), const_cast<char*>("200"),
                  const_cast<char*>("--date"), const_cast<char*>("2026-12-22")};
  // A count of 3 ends the command line after "200", which is read as decimal and lies above 0x67
  // (103). The same `o` and `error` then go into the next call, which must succeed despite the
  // earlier refusal.
  EXPECT_FALSE(ParseHostOptions(3, argv, o, error));
  char* argv2[] = {const_cast<char*>("x"), const_cast<char*>("--vector"), const_cast<char*>("0x65"),
                   const_cast<char*>("--date"), const_cast<char*>("2026-12-22")};
  ASSERT_TRUE(ParseHostOptions(5, argv2, o, error));
  EXPECT_EQ(o.vector, 0x65);
  EXPECT_EQ(o.date->day, 22);
}

// The options' table is the one list: the host guide's table of options names the same options
// with the same ranges, and the usage text shows each of them.
TEST(HostOptions, TheGuideAndTheUsageListEveryOptionOfTheTable) {
  std::ifstream guide(std::string(ORSA_SOURCE_DIR) + "/docs/host.md");
  ASSERT_TRUE(guide);
  std::map<std::string, std::string> rows;  // option name -> its row of the guide's table
  for (std::string line; std::getline(guide, line);) {
    // Only rows whose first cell opens with a backtick and a dash count, which passes over the
    // header and other tables' text. The name starts at index 3 and runs to a space or the closing
    // backtick: in "| `--scale N`" the end is 10, so 7 characters, "--scale", are taken.
    if (line.rfind("| `-", 0) != 0) continue;
    size_t end = line.find_first_of(" `", 3);
    rows[line.substr(3, end - 3)] = line;
  }
  const std::string usage = HostUsage("cafe-orsa");
  std::set<std::string> names;
  for (const HostOption& o : HostOptionTable()) {
    SCOPED_TRACE(o.name);
    names.insert(o.name);
    // This has to come before the lookups with [], which would add an empty row for a missing
    // name.
    ASSERT_TRUE(rows.count(o.name)) << "docs/host.md has no row for " << o.name;
    std::string range = HostOptionRange(o);
    if (!range.empty()) {
      EXPECT_NE(rows[o.name].find(range), std::string::npos) << rows[o.name];
    }
    // The line break, indent and trailing space tie the match to the start of an option's own
    // line, so a mention in running text or a longer name with the same beginning does not count.
    EXPECT_NE(usage.find(std::string("\n  ") + o.name + " "), std::string::npos) << usage;
  }
  // The other direction: a row left in the guide after its option is gone from the table fails
  // here.
  for (const auto& [name, row] : rows) EXPECT_TRUE(names.count(name)) << "not an option: " << row;
}

// Every entry's refusal names the option and, with a range, the range; an option that goes with
// another is refused without it.
TEST(HostOptions, RefusalsComeFromTheTable) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The messages are compared whole, so a change of a range or wording in the table must be
  // repeated here. --idle-reset comes with --kiosk so that its number is what gets refused.
  const Case cases[] = {
      {{"--scale", "9"}, "--scale takes a whole number from 1 to 8, not '9'"},
      {{"--speed=0"}, "--speed takes a number from 0.1 to 10, not '0'"},
      {{"--vector", "0x68"}, "--vector takes a vector from 0x60 to 0x67, not '0x68'"},
      {{"--idle-reset", "5", "--kiosk"},
       "--idle-reset takes whole seconds from 10 to 86400, not '5'"},
      {{"--fit", "round"}, "--fit takes sharp or integer, not 'round'"},
      {{"--attract", "a"}, "--attract goes with --kiosk"},
      {{"--script", "a", "--script", "b"},
       "--script is given twice; one script is played (join them into one file)"},
      {{"--trace"}, "option '--trace' needs a value"},
      {{"--kiosk=yes"}, "option '--kiosk' takes no value"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("cafe-orsa")};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    HostOptions o;
    std::string error;
    EXPECT_FALSE(ParseHostOptions(static_cast<int>(argv.size()), argv.data(), o, error));
    EXPECT_EQ(error, c.error);
  }
  // -h comes first to show that the options after it are still parsed. 0x10 shows that seconds may
  // be hexadecimal: it is 16, inside 10 to 86400.
  char* argv[] = {const_cast<char*>("x"),       const_cast<char*>("-h"),
                  const_cast<char*>("--kiosk"), const_cast<char*>("--idle-reset=0x10"),
                  const_cast<char*>("--speed"), const_cast<char*>("2.5")};
  HostOptions o;
  std::string error;
  ASSERT_TRUE(ParseHostOptions(6, argv, o, error)) << error;
  EXPECT_TRUE(o.help);
  EXPECT_EQ(o.idleResetSeconds, 16);
  // 2.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(o.speed, 2.5);
}

}  // namespace
