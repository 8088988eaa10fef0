// The program with the library: every form and the font load from the program's own file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "pages/pages.h"
#include "penlib/core/ops.h"
#include "penlib/penlib.h"
#include "penlib/ui/windows.h"
#include "platform/link.h"
#include "tests/resources/helpers.h"
#include "tests/support/run_command.h"

namespace {

using ProgramRun = testing_support::CommandRun;

// Standard output and standard error together.
ProgramRun RunProgram(const std::string& args) {
  return testing_support::RunProgram(args, testing_support::Streams::kBoth);
}

// A visit straight through: CONTINUE on every page from the introduction to the last page,
// then QUIT. Nothing is written to the console and the exit code is 0, whichever vector the
// library announces itself in.
TEST(Program, StartsWithStatusZeroAndSaysNothing) {
  std::string script = ::testing::TempDir() + "straight-through.script";
  {
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (int page = 0; page < 7; ++page) std::fputs("tap 321 372\nwait 100\n", f);
    std::fputs("tap 129 372\n", f);
    std::fclose(f);
  }
  for (const char* vector : {"0x60", "0x66"}) {
    SCOPED_TRACE(vector);
    ProgramRun run =
        RunProgram(std::string("--headless --vector ") + vector + " --script " + script);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
  }
}

// The program's own loading steps against the library, in this process.
TEST(Program, LoadResourcesCreatesTwelveFormsAndTheFont) {
  penlib::Install(0x60, penlib::Config{});
  ApiAttach();
  resourceFilePath = ORSA_PROGRAM;
  EXPECT_EQ(LoadResources(), 0);
  for (FormHandle h : {introForm, instructionsForm, entreeForm, chickenForm, seafoodForm, beefForm,
                       extrasForm, nutritionForm, checkForm, closingForm, calcForm, finalForm}) {
    EXPECT_NE(h, kNoForm);
    EXPECT_NE(penlib::FindForm(h), nullptr);
  }
  ASSERT_NE(demoFont, nullptr);
  EXPECT_EQ(static_cast<const uint8_t*>(demoFont)[0], 0x00);  // version 0x0200
  EXPECT_EQ(static_cast<const uint8_t*>(demoFont)[1], 0x02);
  EXPECT_EQ(DeleteForms(), 0);
  EXPECT_EQ(introForm, kNoForm);
  EXPECT_EQ(finalForm, kNoForm);
  ApiDetach();
  penlib::Uninstall();
}

}  // namespace
