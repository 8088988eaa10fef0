// The resource dump: the directory listing, --png into a folder that does not exist yet, and its
// command line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "tests/resources/helpers.h"
#include "tests/support/pictures.h"

namespace {

namespace fs = std::filesystem;

TEST(Dump, WritesEveryPictureIntoAFolderItMakes) {
  const fs::path dir = fs::path(rsctest::TempPath("dump")) / "not" / "there";
  fs::remove_all(dir.parent_path());
  const fs::path listing = rsctest::TempPath("dump.txt");
  const std::string command = std::string(ORSA_RSCDUMP) + " " + ORSA_PROGRAM + " --png " +
                              dir.string() + " > " + listing.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string text = rsctest::ReadText(listing.string());
  EXPECT_NE(text.find("23 resources"), std::string::npos) << text;
  EXPECT_NE(text.find("   22  0x800A  2 font      2834  0x0103"), std::string::npos) << text;
  // Each picture comes back with the pixels of its source.
  const struct {
    const char* id;
    const char* source;
  } pictures[] = {{"8000", "calc-face"}, {"8001", "final"},        {"8002", "intro"},
                  {"8003", "entree"},    {"8004", "instructions"}, {"8005", "chicken"},
                  {"8006", "seafood"},   {"8007", "beef"},         {"8008", "extras"},
                  {"8009", "plain"}};
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.source);
    test_pictures::Picture dumped, source;
    std::string error;
    ASSERT_TRUE(
        test_pictures::ReadPng((dir / (std::string(p.id) + ".png")).string(), dumped, error))
        << error;
    ASSERT_TRUE(
        test_pictures::ReadPng(std::string(ORSA_PICTURES) + "/" + p.source + ".png", source, error))
        << error;
    EXPECT_EQ(dumped.width, source.width);
    EXPECT_EQ(dumped.height, source.height);
    EXPECT_TRUE(dumped.pixels == source.pixels);
  }
}

// Links under the pictures' names, to a file outside the folder and to nowhere: each picture
// replaces the link itself; nothing outside the folder is written or created, and no work file
// is left.
TEST(Dump, NeverWritesThroughALinkInTheFolder) {
  const fs::path root = rsctest::TempPath("dump-links");
  fs::remove_all(root);
  const fs::path dir = root / "pictures", outside = root / "outside.txt";
  fs::create_directories(dir);
  rsctest::WriteBytes(outside.string(), {'k', 'e', 'e', 'p'});
  fs::create_symlink(outside, dir / "8000.png");
  fs::create_symlink(root / "nowhere.png", dir / "8001.png");
  const std::string command =
      std::string(ORSA_RSCDUMP) + " " + ORSA_PROGRAM + " --png " + dir.string() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(rsctest::ReadText(outside.string()) == "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "nowhere.png")));
  size_t pictures = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << e.path();
    EXPECT_EQ(e.path().extension(), ".png") << e.path();
    ++pictures;
  }
  EXPECT_EQ(pictures, 10u);
  test_pictures::Picture picture;
  std::string error;
  EXPECT_TRUE(test_pictures::ReadPng((dir / "8000.png").string(), picture, error)) << error;
  EXPECT_EQ(picture.width, 174);
}

TEST(Dump, RefusesAFolderItCannotMake) {
  const fs::path file = rsctest::TempPath("plain-file");
  rsctest::WriteBytes(file.string(), {1});
  const std::string command = std::string(ORSA_RSCDUMP) + " " + ORSA_PROGRAM + " --png " +
                              (file / "sub").string() + " > /dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
}

TEST(Dump, HelpAndBadCommandLines) {
  // --help is asked for: the usage on standard output, code 0; a command line it cannot use
  // gives the usage on standard error and code 2; a file it cannot open, code 1.
  const std::string out = rsctest::TempPath("dump-help.txt");
  const struct {
    const char* args;
    int code;
  } cases[] = {{"--help", 0}, {"", 2},        {"--png", 2},
               {"a b", 2},    {"--bogus", 2}, {"/nonexistent/file", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string command =
        std::string(ORSA_RSCDUMP) + " " + c.args + " > " + out + " 2> /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_EQ(rsctest::ReadText(out).find("usage: cafe-orsa-rscdump") == 0, c.code == 0);
  }
}

}  // namespace
