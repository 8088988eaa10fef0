#include "tests/runtime/golden.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/png_writer.h"
#include "penlib/backend.h"

namespace runtime_test {
namespace {

constexpr int kW = penlib::kPanelPixelsWide;
constexpr int kH = penlib::kPanelPixelsHigh;

// The golden images are written as the host writes its snapshots: one bit a pixel.
bool WritePng(const std::string& path, const std::vector<uint8_t>& panel) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::string error;
  return WritePanelPng(path, panel.data(), kW, kH, error);
}

bool ReadPng(const std::string& path, std::vector<uint8_t>& panel) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  if (image.width != kW || image.height != kH) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) return false;
  panel.resize(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) panel[i] = grey[i] < 128 ? 1 : 0;
  return true;
}

}  // namespace

::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& panel,
                                         const std::string& name) {
  std::string golden = std::string(ORSA_GOLDEN_DIR) + "/" + name + ".png";
  const char* update = std::getenv("ORSA_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    if (!WritePng(golden, panel)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  std::vector<uint8_t> expected;
  bool found = ReadPng(golden, expected);
  if (found && expected == panel) return ::testing::AssertionSuccess();
  std::string actual = std::string(ORSA_ACTUAL_DIR) + "/" + name + ".png";
  WritePng(actual, panel);
  size_t differ = 0;
  if (found) {
    for (size_t i = 0; i < panel.size(); ++i) differ += expected[i] != panel[i];
  }
  return ::testing::AssertionFailure()
         << (found ? std::to_string(differ) + " pixels differ from " : "no golden image ") << golden
         << "; the actual image is " << actual;
}

}  // namespace runtime_test
