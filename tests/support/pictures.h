// Pictures for the tests: the one PNG reader, and the one comparison with golden images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_pictures {

// A decoded picture, one byte a pixel row by row: 1 black (grey below half), 0 white.
struct Picture {
  int width = 0;
  int height = 0;
  int bitDepth = 0;    // as the file's header gives them
  int colorType = -1;  // (PNG_COLOR_TYPE_GRAY is 0)
  std::vector<uint8_t> black;

  bool Black(int x, int y) const { return black[static_cast<size_t>(y) * width + x] != 0; }
};

// Reads a PNG file. False, with the file and the reason in `error`, when it is missing or not
// a PNG file that libpng decodes.
bool ReadPng(const std::string& path, Picture& picture, std::string& error);
// The same; an empty picture (no pixels) when the file cannot be read.
Picture ReadPng(const std::string& path);

// True when ORSA_UPDATE_GOLDEN=1 is set: golden images are rewritten instead of compared.
bool UpdatingGolden();

// Compares a width x height picture (one byte a pixel, nonzero black) with the golden image
// at goldenPath. With ORSA_UPDATE_GOLDEN=1 the golden image is written instead (as the host
// writes its snapshots: one bit a pixel). A missing or different golden image fails, and the
// actual picture is written at actualPath (in the build folder), named in the message.
::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& pixels, int width, int height,
                                         const std::string& goldenPath,
                                         const std::string& actualPath);

}  // namespace test_pictures
