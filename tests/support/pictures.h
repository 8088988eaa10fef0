// Pictures for the tests: reading them with the tree's one PNG reader (formats/png.h), and the
// one comparison with golden images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/png.h"

namespace test_pictures {

using pictures::Picture;
using pictures::PngHeader;

// ReadPng(path, picture, error[, header]): the tree's one reader (formats/png.h), 1 black (grey
// below half), 0 white; false, with the file and the reason in `error`, when it is missing or
// not a PNG file that libpng decodes.
using pictures::ReadPng;
// The same; an empty picture (no pixels) when the file cannot be read.
Picture ReadPng(const std::string& path, PngHeader* header = nullptr);

// A 640 x 400 panel one byte a pixel (nonzero black) packed as the library presents it
// (penlib/backend.h), and back.
std::vector<uint8_t> PackPanel(const std::vector<uint8_t>& pixels);
std::vector<uint8_t> UnpackPanel(const uint8_t* packed);

// True when ORSA_UPDATE_GOLDEN=1 is set: golden images are rewritten instead of compared.
bool UpdatingGolden();

// Compares a width x height picture (one byte a pixel, nonzero black) with the golden image
// at goldenPath. With ORSA_UPDATE_GOLDEN=1 the golden image is written instead (by the one PNG
// writer, as the host writes its snapshots: one bit a pixel). A missing or different golden image
// fails, and the actual picture is written at actualPath (in the build folder), named in the
// message.
::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& pixels, int width, int height,
                                         const std::string& goldenPath,
                                         const std::string& actualPath);

}  // namespace test_pictures
