// The list of operations and the library's handlers agree: every listed operation has code,
// and no code is registered for a number the list does not hold; the operation reference of
// docs/library.md is the list's. And the library state: what the managers hold goes with
// Uninstall, LibClose keeps the forms, and the state is gone after Uninstall.
#include "formats/operations.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "penlib/core/library.h"
#include "penlib/core/ops.h"
#include "penlib/ui/runtime.h"
#include "tests/runtime/library_harness.h"

namespace runtime_test {
namespace {

using machine::PointerArg;
using machine::WordArg;
using penlib::Rect;
using OperationsTest = LibraryTest;

TEST_F(OperationsTest, EveryListedOperationHasAHandlerAndEveryHandlerIsListed) {
  for (unsigned n = 0; n < 256; ++n) {
    const ops::OperationInfo* listed = ops::FindOperation(static_cast<uint8_t>(n));
    bool handled = penlib::FindOp(static_cast<uint8_t>(n)) != nullptr;
    EXPECT_EQ(handled, listed != nullptr)
        << "operation " << n << (listed ? std::string(" ") + listed->name : std::string());
  }
}

// An unlisted number reaching the library ends the process with the library's fault.
TEST(OperationsDeathTest, AnUnlistedNumberIsALibraryFault) {
  machine::ResetMemory();
  penlib::Install(kVector, penlib::Config{});
  EXPECT_EXIT(CallOp(static_cast<Op>(0x02), {}), ::testing::ExitedWithCode(70),
              "operation 0x02 \\(2\\) is not provided by this library");
  penlib::Uninstall();
}

// After Uninstall the library is gone: reaching its state is the library's fault, never a fresh
// library in place of the one removed. Uninstalling again is harmless.
TEST(OperationsDeathTest, TheLibraryReachedAfterUninstallIsALibraryFault) {
  machine::ResetMemory();
  penlib::Install(kVector, penlib::Config{});
  penlib::Uninstall();
  penlib::Uninstall();
  EXPECT_FALSE(penlib::HasLibrary());
  EXPECT_EXIT(penlib::RuntimeIsOpen(), ::testing::ExitedWithCode(70),
              "^pen-interface library fault: the library is called while it is not installed\n$");
}

TEST_F(OperationsTest, UninstallDropsWhatTheManagersHoldAndLibCloseKeepsTheForms) {
  uint16_t form = AddForm(Rect{0, 0, 640, 400}, [](penlib::Form&) {});
  uint16_t status = 1;
  Rect r{10, 10, 100, 50};
  uint16_t window =
      CallOpWord(Op::WinCreateWindow,
                 {PointerArg(&r), WordArg(ops::kWindowStyleNotice), WordArg(ops::kWindowEnabled),
                  WordArg(0), WordArg(0), WordArg(0), WordArg(0), PointerArg(&status)});
  ASSERT_EQ(status, 0);
  CallOp(Op::LibClose, {});
  EXPECT_NE(penlib::FindForm(form), nullptr);  // forms stay until they are deleted
  EXPECT_EQ(penlib::FindWindow(window), nullptr);
  CallOp(Op::LibOpen, {}, 2);

  Restart();
  EXPECT_EQ(penlib::FindForm(form), nullptr);
  EXPECT_TRUE(penlib::Rt().open);
}

// Each manager's part is its own, made when first asked for and made afresh once dropped.
TEST(LibraryState, PartsByType) {
  struct Counter {
    int n = 0;
  };
  struct Other {
    int n = 0;
  };
  penlib::LibraryState& state = penlib::NewLibrary();
  state.Part<Counter>().n = 3;
  EXPECT_EQ(state.Part<Other>().n, 0);
  EXPECT_EQ(state.Part<Counter>().n, 3);
  state.DropPart<Counter>();
  EXPECT_EQ(state.Part<Counter>().n, 0);
  penlib::NewLibrary();
  EXPECT_EQ(penlib::Library().Part<Other>().n, 0);
  penlib::DropLibrary();
}

}  // namespace
}  // namespace runtime_test

namespace reference_test {

// How the reference names each kind of argument and result.
const char* KindText(ops::Arg kind) {
  static constexpr std::pair<ops::Arg, const char*> kTexts[] = {
      {ops::Arg::kWord, "word"},
      {ops::Arg::kSigned, "signed word"},
      {ops::Arg::kByte, "byte"},
      {ops::Arg::kStatus, "address of the status word"},
      {ops::Arg::kRect, "address of a Rect"},
      {ops::Arg::kText, "address of a TextDescriptor"},
      {ops::Arg::kCounted, "address of characters, counted by the next argument"},
      {ops::Arg::kPath, "address of a zero-terminated text"},
      {ops::Arg::kVariable, "address of a word variable"},
      {ops::Arg::kEvent, "address of an EventRecord"},
      {ops::Arg::kControl, "address of a 40-byte control record"},
      {ops::Arg::kFont, "address of a font"},
  };
  for (const auto& [k, text] : kTexts) {
    if (k == kind) return text;
  }
  return "?";
}

const char* ResultText(ops::Result result) {
  static constexpr std::pair<ops::Result, const char*> kTexts[] = {
      {ops::Result::kNone, "nothing"},
      {ops::Result::kWord, "word"},
      {ops::Result::kSigned, "signed word"},
      {ops::Result::kByte, "byte"},
      {ops::Result::kPointer, "far pointer to a resource"},
      {ops::Result::kFont, "far pointer to a font"},
  };
  for (const auto& [k, text] : kTexts) {
    if (k == result) return text;
  }
  return "?";
}

// The operation reference, as docs/library.md holds it, written from the list of operations.
std::string Reference() {
  std::string out =
      "| number | operation | arguments, in the order the caller lists them | result |\n"
      "|---|---|---|---|\n";
  for (const ops::OperationInfo& op : ops::kOperations) {
    char number[8];
    std::snprintf(number, sizeof number, "0x%02X", op.number);
    std::string call = std::string("`") + op.name + "(";
    std::string args;
    for (size_t i = 0; i < op.argCount; ++i) {
      const ops::ArgInfo& a = op.args[i];
      call += (i ? ", " : "") + std::string(a.name);
      args +=
          (i ? "; " : "") + std::string("`") + a.name + "` " + KindText(a.kind) + ": " + a.meaning;
    }
    call += ")`";
    out += "| " + std::string(number) + " | " + call + " | " + (args.empty() ? "none" : args) +
           " | " + ResultText(op.result) + " |\n";
  }
  return out;
}

constexpr const char* kBegin = "<!-- operation reference: written by the test (see above) -->\n";
constexpr const char* kEnd = "<!-- end of the operation reference -->\n";

// The reference in docs/library.md is the list's: ORSA_UPDATE_DOCS=1 writes it again.
TEST(Operations, ReferenceInTheLibraryGuideIsCurrent) {
  const std::string path = std::string(ORSA_SOURCE_DIR) + "/docs/library.md";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  std::string guide = text.str();
  const size_t begin = guide.find(kBegin);
  const size_t end = guide.find(kEnd);
  ASSERT_NE(begin, std::string::npos) << "no start marker in " << path;
  ASSERT_NE(end, std::string::npos) << "no end marker in " << path;
  ASSERT_LT(begin, end);
  const size_t from = begin + std::strlen(kBegin);
  const std::string expected = Reference();
  if (guide.compare(from, end - from, expected) == 0) return;
  if (const char* update = std::getenv("ORSA_UPDATE_DOCS"); update && *update == '1') {
    guide.replace(from, end - from, expected);
    std::ofstream(path, std::ios::binary) << guide;
    return;
  }
  ADD_FAILURE() << "the operation reference in " << path
                << " differs from formats/operations.h; ORSA_UPDATE_DOCS=1 writes it again:\n"
                << expected;
}

}  // namespace reference_test
