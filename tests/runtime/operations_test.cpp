// The list of operations and the library's handlers agree: every listed operation has code,
// and no code is registered for a number the list does not hold.
#include "formats/operations.h"

#include <gtest/gtest.h>

#include "penlib/core/ops.h"
#include "tests/runtime/library_harness.h"

namespace runtime_test {
namespace {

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

}  // namespace
}  // namespace runtime_test
