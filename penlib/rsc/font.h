// Reading raster font resources (version 0x0200), and the library's own 8 x 16 system font.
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
  bool GlyphPixel(uint8_t c, int x, int y) const;  // c outside first..last uses defaultChar
};

// Validates a font resource and fills face (which points into data, so data must outlive it).
// Every character table entry must lie inside the data.
bool ParseFont(const uint8_t* data, size_t size, FontFace& face, std::string* error);

// The library's system font: fixed pitch, 8 pixels wide, 16 high, characters 0x20 to 0x7F.
const uint8_t* SystemFontData();
size_t SystemFontSize();

}  // namespace penlib
