// Stand-in for the raster font reader until it is part of the library: the same interface,
// with a plain reader of the version 0x0200 font layout and a generated 8 x 16 system font.
// Delete this file and font_standin.cpp once penlib/rsc/font.h is in the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace penlib {

struct FontFace {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int pixelHeight = 0;
  int maxWidth = 0;
  int ascent = 0;
  uint8_t firstChar = 0, lastChar = 0, defaultChar = 0;
  int CharWidth(uint8_t c) const;
  bool GlyphPixel(uint8_t c, int x, int y) const;
};

bool ParseFont(const uint8_t* data, size_t size, FontFace& face, std::string* error);
const uint8_t* SystemFontData();
size_t SystemFontSize();

}  // namespace penlib
