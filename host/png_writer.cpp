#include "host/png_writer.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "penlib/backend.h"

namespace {

// libpng's part of the writing, alone in a function that holds no object with a destructor:
// libpng reports a failure by a long jump back here.
bool EncodeGrayRows(FILE* f, png_bytep* rowPointers, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rowPointers);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePanelPng(const std::string& path, const uint8_t* panel, int width, int height,
                   std::string& error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "cannot write the picture '" + path + "'";
    return false;
  }
  // Rows are packed eight pixels a byte, the leftmost in the high bit; in grayscale 0 is
  // black, so a set bit is paper.
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<png_byte> rows(rowBytes * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    png_byte* row = &rows[static_cast<size_t>(y) * rowBytes];
    for (int x = 0; x < width; ++x) {
      if (!panel[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]) {
        row[x / 8] = static_cast<png_byte>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rowPointers[y] = &rows[static_cast<size_t>(y) * rowBytes];

  bool encoded = EncodeGrayRows(f, rowPointers.data(), width, height);
  if (std::fclose(f) != 0 || !encoded) {
    error = "cannot write the picture '" + path + "'";
    return false;
  }
  return true;
}

bool WriteSnapshot(const std::string& dir, const std::string& name, const uint8_t* panel,
                   std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create the snapshot folder '" + dir + "': " + ec.message();
    return false;
  }
  return WritePanelPng((std::filesystem::path(dir) / (name + ".png")).string(), panel,
                       penlib::kPanelPixelsWide, penlib::kPanelPixelsHigh, error);
}

std::string NextNumberedSnapshotName(const std::string& dir) {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "snapshot-%03d", n);
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(dir) / (std::string(name) + ".png"), ec)) {
      return name;
    }
  }
}
