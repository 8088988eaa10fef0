// Reads a PNG back as one byte a pixel (1 black, 0 white) for comparing with a panel.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

struct ReadPicture {
  bool ok = false;
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colorType = -1;
  std::vector<uint8_t> pixels;
};

// Reads from an open file; the caller closes it (kept apart from the error jump).
inline ReadPicture ReadPngFrom(FILE* f) {
  ReadPicture pic;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return ReadPicture{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  pic.width = static_cast<int>(png_get_image_width(png, info));
  pic.height = static_cast<int>(png_get_image_height(png, info));
  pic.bitDepth = png_get_bit_depth(png, info);
  pic.colorType = png_get_color_type(png, info);
  // Widen to one byte a pixel: 0 black, 255 white.
  if (pic.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  png_read_update_info(png, info);
  size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_byte> rows(rowBytes * static_cast<size_t>(pic.height));
  std::vector<png_bytep> pointers(static_cast<size_t>(pic.height));
  for (int y = 0; y < pic.height; ++y) pointers[y] = &rows[static_cast<size_t>(y) * rowBytes];
  png_read_image(png, pointers.data());
  png_destroy_read_struct(&png, &info, nullptr);
  pic.pixels.resize(static_cast<size_t>(pic.width) * static_cast<size_t>(pic.height));
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      pic.pixels[static_cast<size_t>(y) * pic.width + x] =
          rows[static_cast<size_t>(y) * rowBytes + x] == 0 ? 1 : 0;
    }
  }
  pic.ok = true;
  return pic;
}

inline ReadPicture ReadPng(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ReadPicture{};
  ReadPicture pic = ReadPngFrom(f);
  std::fclose(f);
  return pic;
}
