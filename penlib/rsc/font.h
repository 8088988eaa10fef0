// Reading raster font resources (version 0x0200), and the library's own 8 x 16 system font.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace penlib {

// A font's glyphs packed a row at a time, as the panel is (the leftmost pixel in the most
// significant bit): made once when the font is read, so that drawing a character looks it up
// once and takes its rows a byte at a time.
struct GlyphRows {
  struct Glyph {
    uint16_t width = 0;
    uint16_t rowBytes = 0;  // (width + 7) / 8
    uint32_t offset = 0;    // of its first row in `rows`
  };
  // Every character code's glyph (codes outside the font have the default character's).
  std::array<Glyph, 256> glyphs;
  std::vector<uint8_t> rows;  // with a spare byte behind
  bool fixedPitch = false;    // every character as wide as `glyphs[0]`
};

struct FontFace {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int pixelHeight = 0;
  int maxWidth = 0;
  int ascent = 0;
  uint8_t firstChar = 0, lastChar = 0, defaultChar = 0;
  std::shared_ptr<const GlyphRows> packed;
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
