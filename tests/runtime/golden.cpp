#include "tests/runtime/golden.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "penlib/backend.h"

namespace runtime_test {
namespace {

constexpr int kW = penlib::kPanelPixelsWide;
constexpr int kH = penlib::kPanelPixelsHigh;

// One bit a pixel, grey: a black pixel is 0.
bool WritePng(const std::string& path, const std::vector<uint8_t>& panel) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kW, kH, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(kW / 8);
  for (int y = 0; y < kH; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < kW; ++x) {
      if (!panel[static_cast<size_t>(y) * kW + x]) row[x / 8] |= 0x80 >> (x % 8);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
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
