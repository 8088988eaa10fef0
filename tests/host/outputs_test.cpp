// What a run writes, whatever its outputs are: never through a link, never over one of its
// inputs, nothing half-written, and every ending said once with its code (pipes nobody reads,
// files that cannot grow).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/desktop/snapshots.h"
#include "tests/support/run_command.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class RunFiles : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Standard error and the exit code of the program run with `args` (a shell fragment).
  testing_support::CommandRun Run(const std::string& args) {
    return testing_support::RunProgram(args, testing_support::Streams::kErr);
  }

  testing_support::TestFolder folder_{"files"};
  fs::path dir_ = folder_.path();
};

TEST_F(RunFiles, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  const std::string text = "tap 1 1\n";
  const std::string s = Write("visit.script", text).string();
  const std::string a = Write("attract.script", text).string();
  fs::create_hard_link(s, dir_ / "hard.script");
  fs::create_symlink(s, dir_ / "soft.script");
  const std::string hard = (dir_ / "hard.script").string();
  const std::string soft = (dir_ / "soft.script").string();
  const std::string t = (dir_ / "t.txt").string();
  const std::string cases[] = {
      "--headless --script " + s + " --trace " + s,
      "--headless --script " + s + " --trace " + soft,
      "--headless --script " + soft + " --trace " + hard,
      "--headless --kiosk --script " + s + " --attract " + a + " --trace " + a,
      // Refused before any window opens.
      "--script " + s + " --record " + s,
      "--script " + s + " --trace " + t + " --record " + t,
  };
  for (const std::string& args : cases) {
    auto run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << args;
    EXPECT_EQ(run.output.rfind("cafe-orsa: ", 0), 0u) << run.output;
    EXPECT_EQ(Lines(run.output), 1) << run.output;
    EXPECT_EQ(Read(s), text) << args;
    EXPECT_EQ(Read(a), text) << args;
    EXPECT_FALSE(fs::exists(t)) << args;
  }
}

TEST_F(RunFiles, SnapshotsAreNeverWrittenThroughALinkNorOverTheScript) {
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  const fs::path outside = Write("outside.txt", "keep");
  fs::create_symlink(outside, shots / "shot.png");
  fs::create_symlink(dir_ / "made.txt", shots / "gone.png");  // leads nowhere
  const fs::path self = Write("shots/self.png", "snapshot self\n");
  const struct {
    std::string script;
    std::string reason;
  } cases[] = {
      {Write("a.script", "snapshot shot\n").string(), "is a link"},
      {Write("b.script", "snapshot gone\n").string(), "is a link"},
  };
  for (const auto& c : cases) {
    auto run = Run("--headless --script " + c.script + " --snapshots " + shots.string());
    EXPECT_EQ(run.exitCode, 4) << c.script;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_EQ(Lines(run.output), 1) << run.output;
  }
  EXPECT_EQ(Read(outside), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "made.txt")));
  // A script that is the picture of one of its own snapshots is refused before the run (a
  // name for the folder that differs from the script's too); one that only lies there is run.
  for (const std::string& folder : {shots.string(), (dir_ / "shots/../shots").string()}) {
    auto run = Run("--headless --script " + self.string() + " --snapshots " + folder);
    EXPECT_EQ(run.exitCode, 2) << folder;
    EXPECT_NE(run.output.find("is the snapshot 'self' it takes"), std::string::npos) << run.output;
    EXPECT_EQ(Lines(run.output), 1) << run.output;
  }
  EXPECT_EQ(Read(self), "snapshot self\n");
  const fs::path other = Write("shots/other.png", "snapshot another\n");
  EXPECT_EQ(
      Run("--headless --script " + other.string() + " --snapshots " + shots.string()).exitCode, 3);
  EXPECT_TRUE(fs::exists(shots / "another.png"));
  // A snapshot folder that is a link leading nowhere, or a plain file, is said as such.
  fs::create_symlink(dir_ / "no-folder", dir_ / "dangling");
  for (const auto& [folder, reason] : {std::pair{dir_ / "dangling", "it is a link leading nowhere"},
                                       std::pair{outside, "it is not a folder"}}) {
    auto run = Run("--headless --script " + cases[0].script + " --snapshots " + folder.string());
    EXPECT_EQ(run.exitCode, 4) << folder;
    EXPECT_EQ(run.output, "cafe-orsa: cannot create the snapshot folder '" + folder.string() +
                              "': " + reason + "\n");
  }
  // F12's numbering takes a link leading nowhere for a name in use.
  fs::create_symlink(dir_ / "nowhere", shots / "snapshot-001.png");
  EXPECT_EQ(NextNumberedSnapshotName(shots.string()), "snapshot-002");
}

// The trace, the visit log and the recording are opened at once or refused before the run,
// with the reason and code 2: a FIFO nobody reads is not waited for, and a link into a file (or
// to nowhere) is not written through. What the refused names lead to is left as it was.
TEST_F(RunFiles, OutputsThatCannotBeOpenedAtOnceOrLeadElsewhereAreRefused) {
  const fs::path script = Write("s.script", "close\n");
  const fs::path kept = Write("kept.txt", "keep");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink(kept, dir_ / "to-file");
  fs::create_symlink(dir_ / "nowhere", dir_ / "to-nowhere");
  const struct {
    const char* option;
    const char* what;
    const char* mode;  // the recording needs a window: SDL's dummy one
  } outputs[] = {{"--trace", "the trace file", "--headless"},
                 {"--visit-log", "the visit log", "--headless"},
                 {"--record", "the recording", ""}};
  const struct {
    const char* name;
    const char* reason;
  } names[] = {{"fifo", "it is a FIFO nobody reads"},
               {"to-file", "it is a link (an output is never written through one)"},
               {"to-nowhere", "it is a link leading nowhere"}};
  for (const auto& o : outputs) {
    for (const auto& n : names) {
      const std::string path = (dir_ / n.name).string();
      auto run = testing_support::RunCommand(
          std::string("SDL_VIDEODRIVER=dummy timeout 20 ") + ORSA_PROGRAM + " " + o.mode +
          " --script " + script.string() + " " + o.option + " " + path + " 2>&1 >/dev/null");
      EXPECT_EQ(run.exitCode, 2) << o.option << " " << n.name;
      EXPECT_EQ(
          run.output.rfind(
              std::string("cafe-orsa: cannot write ") + o.what + " '" + path + "': " + n.reason, 0),
          0u)
          << run.output;
      EXPECT_EQ(Lines(run.output), 1) << run.output;
    }
  }
  EXPECT_EQ(Read(kept), "keep");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

// What holds a visitor's writing (the room number, the signature's points) is created for its
// owner alone: the trace and the recording. The recording is no snapshot's to replace.
TEST_F(RunFiles, TheTraceAndTheRecordingAreTheirOwnersAlone) {
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  const fs::path script = Write("s.script", "tap 1 1\nsnapshot one\nclose\n");
  const fs::path trace = dir_ / "trace.txt", recording = shots / "one.png";
  auto run = testing_support::RunCommand(
      "umask 022; SDL_VIDEODRIVER=dummy " + std::string(ORSA_PROGRAM) + " --script " +
      script.string() + " --trace " + trace.string() + " --record " + recording.string() +
      " --snapshots " + shots.string() + " 2>&1 >/dev/null </dev/null");
  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_NE(run.output.find("': it is the recording '"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("', which a picture never replaces"), std::string::npos) << run.output;
  EXPECT_EQ(Read(recording).rfind("# Recorded pen and key input", 0), 0u);
  for (const fs::path& p : {trace, recording}) {
    EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write) << p;
  }
}

TEST_F(RunFiles, AFailedSnapshotLeavesNothingAndSaysWhy) {
  const fs::path shots = dir_ / "shots";
  const struct {
    std::string prefix;
    std::string name;
    std::string reason;
  } cases[] = {
      // No file may grow: the writing fails as on a full disk.
      {"ulimit -f 0; ", "one", "File too large"},
      {"", std::string(300, 'n'), "File name too long"},
  };
  for (const auto& c : cases) {
    const fs::path script = Write("s.script", "snapshot " + c.name + "\n");
    auto run = testing_support::RunCommand(c.prefix + ORSA_PROGRAM + " --headless --script " +
                                           script.string() + " --snapshots " + shots.string() +
                                           " 2>&1 >/dev/null </dev/null");
    EXPECT_EQ(run.exitCode, 4) << c.reason;
    EXPECT_NE(run.output.find("cannot write the picture"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_EQ(Lines(run.output), 1) << run.output;
    EXPECT_TRUE(fs::is_empty(shots)) << c.reason;
  }
}

// Runs the program with standard output (fd 1) or standard error (fd 2) on a pipe whose
// reading end was closed before it started; the other stream goes to `other`. Returns the exit
// code, or 128 + the signal that ended it.
int RunIntoAClosedPipe(int fd, const std::vector<std::string>& args, const fs::path& other) {
  pid_t child = fork();
  if (child == 0) {
    int p[2];
    if (pipe(p) != 0) _exit(99);
    close(p[0]);
    dup2(p[1], fd);
    int o = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, fd == 1 ? 2 : 1);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    std::vector<char*> argv{const_cast<char*>(ORSA_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ORSA_PROGRAM, argv.data());
    _exit(98);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RunFiles, APipeWhoseReaderLeftIsSaidOnceAndTheRunGoesOn) {
  // The trace into a pipe whose reader leaves after one byte: one message, the whole tour is
  // played (its last picture is there), and the exit code says the trace is not whole.
  const fs::path shots = dir_ / "shots";
  const fs::path err = dir_ / "err.txt", code = dir_ / "code.txt";
  const std::string tour = std::string(ORSA_SOURCE_DIR) + "/examples/tour.script";
  auto run = testing_support::RunCommand(
      "(" + std::string(ORSA_PROGRAM) + " --headless --date 1990-03-15 --script " + tour +
      " --snapshots " + shots.string() + " --trace /dev/stdout 2>" + err.string() +
      " </dev/null; echo $? >" + code.string() + ") | head -c 1 >/dev/null");
  EXPECT_EQ(Read(code), "5\n");
  EXPECT_EQ(Read(err), "cafe-orsa: cannot write the trace file '/dev/stdout': Broken pipe\n");
  EXPECT_TRUE(fs::exists(shots / "15-final.png"));

  // Standard output nobody reads is said as the trace is; standard error nobody reads leaves
  // the exit code as it was.
  const fs::path other = dir_ / "other.txt";
  EXPECT_EQ(RunIntoAClosedPipe(1, {"--no-library"}, other), 5);
  EXPECT_EQ(Read(other), "cafe-orsa: cannot write standard output: Broken pipe\n");
  EXPECT_EQ(RunIntoAClosedPipe(1, {"--version"}, other), 5);
  EXPECT_EQ(Read(other), "cafe-orsa: cannot write standard output: Broken pipe\n");
  auto full = testing_support::RunCommand(std::string(ORSA_PROGRAM) + " --help 2>&1 >/dev/full");
  EXPECT_EQ(full.exitCode, 5);
  EXPECT_EQ(full.output, "cafe-orsa: cannot write standard output: No space left on device\n");
  EXPECT_EQ(RunIntoAClosedPipe(2, {"--frobnicate"}, other), 2);
  const fs::path used = Write("used.script", "tap 1 1\n");
  EXPECT_EQ(RunIntoAClosedPipe(2, {"--headless", "--script", used.string()}, other), 3);
}

}  // namespace
