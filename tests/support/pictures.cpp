// The tests' one PNG reader and golden comparison: a failing comparison writes the actual
// picture into the build folder; ORSA_UPDATE_GOLDEN=1 rewrites the goldens.
#include "tests/support/pictures.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/desktop/png_writer.h"
#include "tests/support/files.h"

namespace test_pictures {
namespace {

bool WritePicture(const std::string& path, const std::vector<uint8_t>& pixels, int width,
                  int height, std::string& error) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return WritePanelPng(path, pixels.data(), width, height, error);
}

}  // namespace

bool ReadPng(const std::string& path, Picture& picture, std::string& error) {
  picture = Picture{};
  std::vector<uint8_t> bytes = testing_support::ReadWholeFile(path);
  // The bit depth and colour type, which libpng's simplified reader does not give, come straight
  // from the IHDR chunk, which follows the signature.
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 33 ||
      !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
      std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") {
    error = path + ": missing or not a PNG file";
    return false;
  }
  int bitDepth = bytes[24];
  int colorType = bytes[25];

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.bitDepth = bitDepth;
  picture.colorType = colorType;
  picture.black.resize(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) picture.black[i] = grey[i] < 128 ? 1 : 0;
  return true;
}

Picture ReadPng(const std::string& path) {
  Picture picture;
  std::string error;
  ReadPng(path, picture, error);
  return picture;
}

bool UpdatingGolden() {
  const char* update = std::getenv("ORSA_UPDATE_GOLDEN");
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
  if (found && golden.width == width && golden.height == height && golden.black == actual) {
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
    for (size_t i = 0; i < actual.size(); ++i) differ += golden.black[i] != actual[i];
    failure << differ << " pixels differ from " << goldenPath;
  }
  return failure << "; the actual image is " << actualPath << written << " (ORSA_UPDATE_GOLDEN=1 "
                 << "rewrites the golden images)";
}

}  // namespace test_pictures
