// The tests' reading of pictures and golden comparison, with the tree's one PNG reader and
// writer: a failing comparison writes the actual picture into the build folder;
// ORSA_UPDATE_GOLDEN=1 rewrites the goldens.
#include "tests/support/pictures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace test_pictures {
namespace {

bool WritePicture(const std::string& path, const std::vector<uint8_t>& pixels, int width,
                  int height, std::string& error) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return pictures::WritePng(path, pixels.data(), width, height, error);
}

}  // namespace

Picture ReadPng(const std::string& path, PngHeader* header) {
  Picture picture;
  std::string error;
  ReadPng(path, picture, error, header);
  return picture;
}

std::vector<uint8_t> PackPanel(const std::vector<uint8_t>& pixels) {
  constexpr int kW = 640, kH = 400;
  std::vector<uint8_t> packed(kW / 8 * kH, 0);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)]) {
        packed[static_cast<size_t>(y) * (kW / 8) + static_cast<size_t>(x / 8)] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return packed;
}

std::vector<uint8_t> UnpackPanel(const uint8_t* packed) {
  constexpr int kW = 640, kH = 400;
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (packed[i / 8] >> (7 - i % 8)) & 1;
  return pixels;
}

bool UpdatingGolden() {
  const char* update = std::getenv("ORSA_UPDATE_GOLDEN");
  // Only the exact value 1 counts; unset, empty or 0 means compare.
  return update != nullptr && std::string(update) == "1";
}

::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& pixels, int width, int height,
                                         const std::string& goldenPath,
                                         const std::string& actualPath) {
  std::vector<uint8_t> actual(pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) actual[i] = pixels[i] != 0 ? 1 : 0;
  std::string error;
  if (UpdatingGolden()) {
    if (!WritePicture(goldenPath, actual, width, height, error)) {
      return ::testing::AssertionFailure() << "cannot write " << goldenPath << ": " << error;
    }
    return ::testing::AssertionSuccess();
  }
  Picture golden;
  bool found = ReadPng(goldenPath, golden, error);
  if (found && golden.width == width && golden.height == height && golden.pixels == actual) {
    return ::testing::AssertionSuccess();
  }
  std::string written;
  if (!WritePicture(actualPath, actual, width, height, written)) {
    written = " (it could not be written: " + written + ")";
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (!found) {
    failure << "no golden image " << goldenPath;
  } else if (golden.width != width || golden.height != height) {
    failure << "the golden image " << goldenPath << " is " << golden.width << " x " << golden.height
            << ", not " << width << " x " << height;
  } else {
    size_t differ = 0;
    for (size_t i = 0; i < actual.size(); ++i) differ += golden.pixels[i] != actual[i];
    failure << differ << " pixels differ from " << goldenPath;
  }
  return failure << "; the actual image is " << actualPath << written << " (ORSA_UPDATE_GOLDEN=1 "
                 << "rewrites the golden images)";
}

}  // namespace test_pictures
