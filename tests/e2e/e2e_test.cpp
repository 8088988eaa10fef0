// Whole visits through the real program, library and headless host: each script in
// scripts/ is played with `cafe-orsa --headless`; every snapshot it takes must equal its golden
// image pixel for pixel, the exit code must be the one the script names, and every trace line
// the script expects must appear in the call trace, in the order given.
//
// Script comments that steer the test:
//   # expect-exit: N          the exit code (default 0)
//   # expect-trace: LINE      a line that must appear in the trace, after the previous one
//   # expect-output: TEXT     text that standard output must contain (C escapes allowed: \r \n)
//
// A missing or different golden image fails and writes the actual image beside the test's
// build folder (e2e-actual/); ORSA_UPDATE_GOLDEN=1 rewrites the golden images instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pictures.h"

namespace fs = std::filesystem;

namespace {

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'a' ? '\a' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

struct Expectations {
  int exitCode = 0;
  std::vector<std::string> trace;
  std::vector<std::string> output;
  std::vector<std::string> snapshots;
};

Expectations ReadExpectations(const fs::path& script) {
  Expectations e;
  std::ifstream in(script);
  std::string line;
  auto after = [&](const std::string& key, std::string& rest) {
    if (line.rfind(key, 0) != 0) return false;
    rest = line.substr(key.size());
    return true;
  };
  while (std::getline(in, line)) {
    std::string rest;
    if (after("# expect-exit: ", rest)) e.exitCode = std::atoi(rest.c_str());
    if (after("# expect-trace: ", rest)) e.trace.push_back(rest);
    if (after("# expect-output: ", rest)) e.output.push_back(Unescape(rest));
    if (after("snapshot ", rest)) e.snapshots.push_back(rest);
  }
  return e;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Scripts live in the test's own folder and in examples/ (the tour anyone can play).
std::vector<fs::path> ScriptDirs() {
  return {fs::path(ORSA_E2E_DIR) / "scripts", fs::path(ORSA_EXAMPLES_DIR)};
}

fs::path ScriptPath(const std::string& name) {
  for (const fs::path& dir : ScriptDirs()) {
    if (fs::exists(dir / (name + ".script"))) return dir / (name + ".script");
  }
  return {};
}

class Visit : public ::testing::TestWithParam<std::string> {};

TEST_P(Visit, PlaysThroughWithItsPicturesAndTrace) {
  const std::string name = GetParam();
  fs::path script = ScriptPath(name);
  fs::path work = fs::path(ORSA_E2E_WORK) / name;
  fs::remove_all(work);
  fs::create_directories(work);
  Expectations expect = ReadExpectations(script);

  std::string cmd = std::string(ORSA_PROGRAM) + " --headless --date 1990-03-15 --script '" +
                    script.string() + "' --snapshots '" + work.string() + "' --trace '" +
                    (work / "trace.txt").string() + "' >'" + (work / "stdout.txt").string() +
                    "' 2>'" + (work / "stderr.txt").string() + "' </dev/null";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << cmd;
  EXPECT_EQ(WEXITSTATUS(status), expect.exitCode) << Slurp(work / "stderr.txt");

  std::string out = Slurp(work / "stdout.txt");
  for (const auto& text : expect.output) {
    EXPECT_NE(out.find(text), std::string::npos) << "standard output lacks: " << text;
  }

  std::ifstream trace(work / "trace.txt");
  std::string line;
  size_t next = 0;
  while (next < expect.trace.size() && std::getline(trace, line)) {
    if (line == expect.trace[next]) ++next;
  }
  if (next < expect.trace.size()) {
    ADD_FAILURE() << "trace lacks (in order): " << expect.trace[next];
  }

  fs::path goldenDir = fs::path(ORSA_E2E_DIR) / "golden" / name;
  fs::path actualDir = fs::path(ORSA_E2E_WORK) / "e2e-actual" / name;
  for (const auto& snap : expect.snapshots) {
    fs::path snapshot = work / (snap + ".png");
    test_pictures::Picture actual;
    std::string error;
    ASSERT_TRUE(test_pictures::ReadPng(snapshot.string(), actual, error))
        << "no snapshot " << error;
    EXPECT_TRUE(test_pictures::MatchesGolden(actual.pixels, actual.width, actual.height,
                                             (goldenDir / (snap + ".png")).string(),
                                             (actualDir / (snap + ".png")).string()))
        << "snapshot " << snap;
  }
}

// A run of the program on `script` (its snapshots into `work`, its trace beside them), with
// `options`; the exit code, or -1.
int Play(const std::string& options, const fs::path& script, const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work);
  std::string cmd = "SDL_VIDEODRIVER=dummy " + std::string(ORSA_PROGRAM) + " " + options +
                    " --date 1990-03-15 --script '" + script.string() + "' --snapshots '" +
                    work.string() + "' --trace '" + (work / "trace.txt").string() + "' >'" +
                    (work / "stdout.txt").string() + "' 2>'" + (work / "stderr.txt").string() +
                    "' </dev/null";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same visit: the same trace, line for line, and the same snapshots, byte for byte.
void ExpectTheSameVisit(const fs::path& expected, const fs::path& actual) {
  EXPECT_TRUE(Slurp(expected / "trace.txt") == Slurp(actual / "trace.txt"))
      << "the traces differ: " << expected / "trace.txt"
      << " " << actual / "trace.txt";
  for (const auto& entry : fs::directory_iterator(expected)) {
    if (entry.path().extension() != ".png") continue;
    EXPECT_TRUE(Slurp(entry.path()) == Slurp(actual / entry.path().filename()))
        << "the snapshot differs: " << actual / entry.path().filename();
  }
}

// A script played in a window (SDL's dummy one) at twice and ten times its pace is the visit a
// headless run plays, the library's own timing included (a hand-written entry's pause), and
// the recording made meanwhile plays that visit again.
class AtEverySpeed : public ::testing::TestWithParam<std::string> {};

TEST_P(AtEverySpeed, AWindowPlaysTheHeadlessVisitAndItsRecordingPlaysItAgain) {
  const std::string name = GetParam();
  const fs::path work = fs::path(ORSA_E2E_WORK) / "speeds" / name;
  fs::create_directories(work);
  // Closed at its end: a window would give the pen to the user there.
  const fs::path script = work / "visit.script";
  std::ofstream(script) << Slurp(ScriptPath(name)) << "\nclose\n";
  ASSERT_EQ(Play("--headless", script, work / "headless"), 0)
      << Slurp(work / "headless" / "stderr.txt");
  for (const char* speed : {"2", "10"}) {
    SCOPED_TRACE(std::string("--speed ") + speed);
    const fs::path window = work / (std::string("window-") + speed);
    const fs::path recording = work / (std::string("recording-") + speed + ".script");
    const int code = Play(
        std::string("--speed ") + speed + " --record '" + recording.string() + "'", script, window);
    if (code == 1 && Slurp(window / "stderr.txt").find("has no window") != std::string::npos) {
      GTEST_SKIP() << "a build without the window";
    }
    ASSERT_EQ(code, 0) << Slurp(window / "stderr.txt");
    ExpectTheSameVisit(work / "headless", window);
    const fs::path replay = work / (std::string("replay-") + speed);
    ASSERT_EQ(Play("--headless", recording, replay), 0) << Slurp(replay / "stderr.txt");
    ExpectTheSameVisit(work / "headless", replay);
  }
}

std::vector<std::string> Scripts() {
  std::vector<std::string> names;
  for (const fs::path& dir : ScriptDirs()) {
    std::error_code error;
    if (!fs::is_directory(dir, error)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The visits of the test's own folder (the tour of examples/ waits 47 s of its pace).
std::vector<std::string> TestScripts() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(ORSA_E2E_DIR) / "scripts")) {
    if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Visit);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AtEverySpeed);

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param;
  for (char& c : n) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Visit, ::testing::ValuesIn(Scripts()), TestName);
INSTANTIATE_TEST_SUITE_P(Scripts, AtEverySpeed, ::testing::ValuesIn(TestScripts()), TestName);

}  // namespace
