// The run-time tests' golden images, compared through the tests' one picture comparer.
#include "tests/runtime/golden.h"

#include "penlib/backend.h"
#include "tests/support/pictures.h"

namespace runtime_test {

::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& panel,
                                         const std::string& name) {
  return test_pictures::MatchesGolden(panel, penlib::kPanelPixelsWide, penlib::kPanelPixelsHigh,
                                      std::string(ORSA_GOLDEN_DIR) + "/" + name + ".png",
                                      std::string(ORSA_ACTUAL_DIR) + "/" + name + ".png");
}

}  // namespace runtime_test
