// Files written as they go: opened at once or refused, never through a link into a file;
// written at their end; a write that fails leaves whole lines only and the lines it could not
// write follow when the file takes them again; a visit log renamed away is followed by a new
// file of its name.
#include "host/core/live_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/core/run_end.h"
#include "host/core/visit_log.h"
#include "tests/support/files.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  return testing_support::ReadWholeFile<std::string>(path.string());
}

class LiveFileTest : public ::testing::Test {
 protected:
  testing_support::TestFolder folder_{"live"};
  fs::path dir_ = folder_.path();
};

// What cannot be opened at once, or would be written through a link into a file, is refused
// with the reason, and nothing it names is touched; a link to a pipe or a device is taken.
TEST_F(LiveFileTest, AnOutputIsOpenedAtOnceAndNeverThroughALinkIntoAFile) {
  const fs::path kept = dir_ / "kept.txt";
  std::ofstream(kept) << "keep\n";
  fs::create_symlink(kept, dir_ / "to-file");
  fs::create_symlink(dir_ / "nowhere", dir_ / "to-nowhere");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* reason;
  } refused[] = {
      {"to-file", "it is a link (an output is never written through one)"},
      {"to-nowhere", "it is a link leading nowhere (an output is never written through one)"},
      {"fifo", "it is a FIFO nobody reads"},
      {"no/such/folder", "No such file or directory"},
  };
  for (const auto& r : refused) {
    LiveFile file;
    std::string error;
    EXPECT_FALSE(file.Open((dir_ / r.name).string(), {.truncate = true}, error)) << r.name;
    EXPECT_EQ(error, r.reason) << r.name;
  }
  EXPECT_EQ(Read(kept), "keep\n");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  // A link to a device, as /dev/stdout is, is written where it leads.
  fs::create_symlink("/dev/null", dir_ / "to-device");
  LiveFile device;
  std::string error;
  EXPECT_TRUE(device.Open((dir_ / "to-device").string(), {.truncate = true}, error)) << error;
  // A FIFO with a reader is opened.
  const int reader = ::open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LiveFile fifo;
  ASSERT_TRUE(fifo.Open((dir_ / "fifo").string(), {}, error)) << error;
  fifo.Append("line\n");
  EXPECT_TRUE(fifo.Flush());
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  ::close(reader);
}

// A file made for a visitor's writing is its owner's alone; one emptied by another program
// while it is written (log rotation's copy and truncation) goes on at its new end, no hole.
TEST_F(LiveFileTest, WrittenAtItsEndForItsOwnerOnly) {
  const mode_t mask = ::umask(022);
  const fs::path path = dir_ / "trace.txt";
  LiveFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path.string(), {.truncate = true, .mode = 0600}, error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  file.Append("first line\n");
  ASSERT_TRUE(file.Flush());
  fs::resize_file(path, 0);
  file.Append("second\n");
  ASSERT_TRUE(file.Flush());
  EXPECT_EQ(Read(path), "second\n");
  // Opened again with truncation: emptied.
  file.Close();
  ASSERT_TRUE(file.Open(path.string(), {.truncate = true}, error)) << error;
  file.Close();
  EXPECT_EQ(Read(path), "");
  ::umask(mask);
}

// A file that may grow no further (as a full disk): the write that fails leaves the file
// ending with a whole line; once it may grow again, the lines kept follow, in order, whole.
TEST_F(LiveFileTest, AFailedWriteLeavesWholeLinesAndTheRestFollowsLater) {
  const fs::path path = dir_ / "visits.log";
  LiveFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path.string(), {}, error)) << error;
  IgnoreOutputSignals();
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  struct rlimit small = was;
  small.rlim_cur = 30;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  file.Append("one: twenty bytes..\n");
  EXPECT_TRUE(file.Flush());
  file.Append("two: twenty bytes..\nthree: twenty bytes\n");
  EXPECT_FALSE(file.Flush());
  EXPECT_EQ(file.error(), "File too large");
  file.Append("four: twenty bytes.\n");
  EXPECT_FALSE(file.Flush());
  EXPECT_EQ(Read(path), "one: twenty bytes..\n");  // the part of "two" taken off again
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(Read(path),
            "one: twenty bytes..\ntwo: twenty bytes..\nthree: twenty bytes\nfour: twenty bytes.\n");
}

// The visit log renamed away (rotation without copytruncate): the next line goes to a new file
// of the log's name; a line that cannot be written is said, and comes with the next one.
TEST_F(LiveFileTest, AVisitLogRenamedAwayIsFollowedByANewFileOfItsName) {
  const fs::path path = dir_ / "visits.log", rotated = dir_ / "visits.log.1";
  const mode_t mask = ::umask(022);
  VisitLog log;
  std::string error;
  ASSERT_TRUE(log.Open(path.string(), error)) << error;
  EXPECT_TRUE(log.Write("{\"visit\":1}"));
  fs::rename(path, rotated);
  EXPECT_TRUE(log.Write("{\"visit\":2}"));
  EXPECT_EQ(Read(rotated), "{\"visit\":1}\n");
  EXPECT_EQ(Read(path), "{\"visit\":2}\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // it holds nothing the visitor wrote
  ::umask(mask);
}

}  // namespace
