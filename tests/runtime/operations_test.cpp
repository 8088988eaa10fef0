// The list of operations and the library's handlers agree: every listed operation has code,
// and no code is registered for a number the list does not hold. And the library state: what
// the managers hold goes with Uninstall, and LibClose keeps the forms.
#include "formats/operations.h"

#include <gtest/gtest.h>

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
