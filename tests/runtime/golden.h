// One-bit snapshots of the panel compared with images kept beside the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace runtime_test {

// Compares the panel (one byte a pixel, 640 x 400) with golden/<name>.png. A missing or
// different image fails and writes the actual one into the build folder; with
// ORSA_UPDATE_GOLDEN=1 in the environment the golden image is rewritten instead.
::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& panel,
                                         const std::string& name);

}  // namespace runtime_test
