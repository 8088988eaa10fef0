// Start-up and shut-down against a recording stand-in for the library: the twelve forms and the
// font, their diagnostics, missing pages, the date's text and finding the program's own file.
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/path_search.h"
#include "order/check.h"
#include "tests/support/fake_library.h"

using testing_support::Console;
using testing_support::FakeLibrary;
using testing_support::RecordedCall;

namespace {

constexpr Op kOpen = Op::RscOpenResourceFile, kClose = Op::RscCloseResourceFile,
             kGetResource = Op::RscGetResource, kInitForm = Op::FrmInitForm,
             kDeleteForm = Op::FrmDeleteForm, kSetFont = Op::FntSetFont, kLibClose = Op::LibClose;

// The tests compare the addresses of these two arrays, never their contents; being separate
// objects, they tell the demo font from the font that was set before it.
const uint8_t demoFontBytes[4] = {};
const uint8_t systemFontBytes[4] = {};

// A library that loads every form, with rules a test can change.
struct StartupFixture : ::testing::Test {
  Console console;
  // Held by pointer so that it can be created after the machine is reset in SetUp and destroyed
  // before the reset in TearDown.
  std::unique_ptr<FakeLibrary> lib;
  uint16_t openStatus = 0;
  uint16_t closeStatus = 0;
  uint16_t lastCloseStatus = 0;  // status of the thirteenth close
  // 0 means that no form is missing, since no form has that id.
  uint16_t missingForm = 0;
  std::vector<uint16_t> missingForms;  // more forms that cannot be created
  int closes = 0;
  // Each form created gets the next number, so a handle seen in a later call identifies its form.
  uint16_t nextHandle = 100;

  void SetUp() override {
    testing_support::ResetMachine();
    console.Install();
    lib = std::make_unique<FakeLibrary>();
    // The reply function captures the fixture itself, so a status or form id that a test sets
    // after SetUp takes effect from the next call on.
    lib->respond = [this](const RecordedCall& c) {
      machine::FarResult r{};
      uint16_t* status = c.Status();
      switch (c.op) {
        case kOpen:
          *status = openStatus;
          r.ax = openStatus ? 0 : 1;
          break;
        case kClose:
          // A full start-up closes the file thirteen times, once for each of the twelve forms and
          // once for the font. Counting them lets the font's close fail on its own.
          ++closes;
          *status = closes == 13 ? lastCloseStatus : closeStatus;
          break;
        case kInitForm:
          // A missing form gets status 0x0105 and leaves the handle in ax at 0.
          if (c.Word(0) == missingForm || std::find(missingForms.begin(), missingForms.end(),
                                                    c.Word(0)) != missingForms.end()) {
            *status = 0x0105;
          } else {
            *status = 0;
            r.ax = nextHandle++;
          }
          break;
        case kGetResource:
          *status = 0;
          r.pointer = const_cast<uint8_t*>(demoFontBytes);
          break;
        case kSetFont:
          // Setting a font answers with the font it replaces, which the program is expected to
          // keep in previousFont.
          r.pointer = const_cast<uint8_t*>(systemFontBytes);
          break;
        case kDeleteForm:
          *status = 0;
          break;
        default:
          break;
      }
      return r;
    };
  }
  void TearDown() override {
    lib.reset();
    testing_support::ResetMachine();
  }

  int Run() {
    // A bare name that is not on PATH, so the search for the program's own file falls back to the
    // running executable.
    char name[] = "no-such-program-name-here";
    char* argv[] = {name, nullptr};
    return OrsaMain(1, argv);
  }
};

TEST_F(StartupFixture, NormalRunLoadsTwelveFormsAndTheFontThenFreesThemInOrder) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(console.output, "");
  // Thirteen opens under one path.
  auto opens = lib->CallsOf(kOpen);
  ASSERT_EQ(opens.size(), 13u);
  for (const auto& o : opens) EXPECT_EQ(o.Pointer(0), resourceFilePath);
  auto inits = lib->CallsOf(kInitForm);
  const uint16_t ids[] = {0x801D, 0x802C, 0x8022, 0x8011, 0x8017, 0x800B,
                          0x802E, 0x8027, 0x8042, 0x8040, 0x804A, 0x804C};
  ASSERT_EQ(inits.size(), 12u);
  // These ids are in the same order as the variables in vars below: 0x801D belongs to introForm,
  // 0x804C to finalForm.
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(inits[i].Word(0), ids[i]);
  EXPECT_EQ(lib->CallsOf(kGetResource).at(0).Word(0), 0x800A);
  EXPECT_EQ(demoFont, demoFontBytes);
  EXPECT_EQ(previousFont, systemFontBytes);
  EXPECT_EQ(lib->CallsOf(kSetFont).at(0).Pointer(0), demoFontBytes);

  // Freed through the variables' addresses, in loading order, then detached last.
  FormHandle* vars[] = {&introForm,   &instructionsForm, &entreeForm, &chickenForm,
                        &seafoodForm, &beefForm,         &extrasForm, &nutritionForm,
                        &checkForm,   &closingForm,      &calcForm,   &finalForm};
  auto deletes = lib->CallsOf(kDeleteForm);
  ASSERT_EQ(deletes.size(), 12u);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(deletes[i].Pointer(0), vars[i]);
  EXPECT_EQ(lib->calls.back().op, kLibClose);
  EXPECT_EQ(std::string(dateText), "03/15/1990");
}

TEST_F(StartupFixture, MissingFormIsReportedAndTheOthersStillLoad) {
  missingForm = 0x8022;
  EXPECT_EQ(Run(), 0);
  // The status is printed in hexadecimal without a prefix or leading zeros, so 0x0105 reads 105.
  // One missing form does not make the run fail.
  EXPECT_EQ(console.output, "FrmInitForm error = 105");
  EXPECT_EQ(console.keyWaits, 1);
  EXPECT_EQ(entreeForm, kNoForm);
  EXPECT_NE(finalForm, kNoForm);
  EXPECT_EQ(lib->CallsOf(kInitForm).size(), 12u);
}

TEST_F(StartupFixture, WithoutTheIntroductionTheDemonstrationStartsOnTheNextPage) {
  missingForm = 0x801D;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(console.output, "FrmInitForm error = 105");
  auto draws = lib->CallsOf(Op::FrmDrawForm);
  ASSERT_FALSE(draws.empty());
  // instructionsForm comes second in loading order, so it takes the introduction's place as the
  // first page drawn.
  EXPECT_EQ(draws.front().Word(0), instructionsForm);
}

TEST_F(StartupFixture, WithoutAnyPageTheStartUpEndsAsAfterAnErrorAndWaitsForNothing) {
  // Every form but the calculator's.
  missingForms = {0x801D, 0x802C, 0x8022, 0x8011, 0x8017, 0x800B,
                  0x802E, 0x8027, 0x8042, 0x8040, 0x804C};
  // The calculator's form, 0x804A, does load, but it does not count as a page to start on. The
  // status of the failed forms becomes the result.
  EXPECT_EQ(Run(), 0x0105);
  std::string expected;
  for (int i = 0; i < 11; ++i) expected += "FrmInitForm error = 105";
  EXPECT_EQ(console.output, expected + "Main error = 105");
  // One key wait for each message: eleven for the forms and one for the main error.
  EXPECT_EQ(console.keyWaits, 12);
  EXPECT_TRUE(lib->CallsOf(Op::FrmDrawForm).empty());
  EXPECT_TRUE(lib->CallsOf(Op::EvtGetEvent).empty());
  EXPECT_EQ(lib->calls.back().op, kLibClose);
}

TEST_F(StartupFixture, UnopenableFileGivesTwelveMessagesAndTheLastStatus) {
  // The open and close statuses differ so that the result shows which came last: 0x0106 from the
  // close replaces 0x0102 from the open.
  openStatus = 0x0102;
  closeStatus = 0x0106;
  lastCloseStatus = 0x0106;
  EXPECT_EQ(Run(), 0x0106);
  std::string expected;
  for (int i = 0; i < 12; ++i) expected += "RscOpenResourceFile error = 102";
  expected += "Main error = 106";
  EXPECT_EQ(console.output, expected);
  EXPECT_EQ(console.keyWaits, 13);
  EXPECT_TRUE(lib->CallsOf(kInitForm).empty());
  // The date and the font steps run although start-up failed.
  EXPECT_EQ(std::string(dateText), "03/15/1990");
  EXPECT_EQ(lib->CallsOf(kSetFont).size(), 1u);
  // The delete calls are made for all twelve variables even though no form was created.
  EXPECT_EQ(lib->CallsOf(kDeleteForm).size(), 12u);
  EXPECT_EQ(lib->calls.back().op, kLibClose);
}

TEST_F(StartupFixture, StatusOf0x0102GivesMainError102AndExitCode2) {
  // The first twelve closes succeed, so every form loads without a message and the failure shows
  // up only in the main error.
  lastCloseStatus = 0x0102;
  int status = Run();
  // A process exit code keeps the low eight bits: 0x0102 & 0xFF = 2.
  EXPECT_EQ(status & 0xFF, 2);
  EXPECT_EQ(console.output, "Main error = 102");
  EXPECT_EQ(console.keyWaits, 1);
  EXPECT_EQ(lib->CallsOf(kDeleteForm).size(), 12u);
  EXPECT_EQ(lib->calls.back().op, kLibClose);
}

// This test has no fixture, so it resets the machine itself and must put the services back at the
// end, or later tests would see its date.
TEST(DateText, MonthDayFullYear) {
  testing_support::ResetMachine();
  machine::Services s;
  s.date = [] { return machine::DosDate{2026, 12, 2}; };
  machine::SetServices(s);
  TakeDate();
  // Month and day take two digits each, so day 2 becomes 02.
  EXPECT_STREQ(dateText, "12/02/2026");
  machine::ResetServices();
}

TEST(OwnPath, BareNameIsFoundOnPathAndLinksAreFollowedWhenOpened) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test programs running at the same time out of each other's
  // directory.
  fs::path dir = fs::temp_directory_path() / ("orsa-path-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path program = dir / "orsa-demo-program";
  std::ofstream(program) << "x";
  // Includes the execute permission, which a program found through PATH normally needs.
  fs::permissions(program, fs::perms::owner_all);
  fs::create_symlink(program, dir / "orsa-link");

  const char* oldPath = std::getenv("PATH");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", ("/nonexistent-dir:" + dir.string()).c_str(), 1);
  // The first PATH entry does not exist, so the search has to go on to the second.
  EXPECT_EQ(std::string(FindOwnPath("orsa-demo-program")), program.string());
  ::setenv("PATH", saved.c_str(), 1);

  std::string link = (dir / "orsa-link").string();
  // A name containing a slash comes back as given; the link is not resolved to its target here.
  EXPECT_EQ(std::string(FindOwnPath(link.c_str())), link);
  // A name that is nowhere: the running executable itself.
  EXPECT_TRUE(fs::exists(FindOwnPath("no-such-program-name-here")));
  fs::remove_all(dir);
}

// PATH is searched as a shell searches it: in order, a folder or a file that may not be run is
// passed over, and an empty entry is the current folder.
TEST(PathSearch, TakesTheFirstProgramOnPathLikeTheShell) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("orsa-search-" + std::to_string(::getpid()));
  for (const char* sub : {"folder/orsa-x", "plain", "program", "here"}) {
    fs::create_directories(dir / sub);
  }
  std::ofstream(dir / "plain" / "orsa-x") << "x";
  std::ofstream(dir / "program" / "orsa-x") << "x";
  std::ofstream(dir / "here" / "orsa-x") << "x";
  fs::permissions(dir / "program" / "orsa-x", fs::perms::owner_all);
  fs::permissions(dir / "here" / "orsa-x", fs::perms::owner_all);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir / "here");
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  const std::string d = dir.string();
  const struct {
    std::string path;
    std::string found;
  } cases[] = {
      {d + "/folder:" + d + "/plain:" + d + "/program", d + "/program/orsa-x"},
      {d + "/plain::" + d + "/program", "./orsa-x"},
      {d + "/folder:" + d + "/plain", ""},
  };
  for (const auto& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(machine::FindOnPath("orsa-x"), c.found) << c.path;
  }
  ::setenv("PATH", saved.c_str(), 1);
  fs::current_path(cwd);
  fs::remove_all(dir);
}

}  // namespace
