// The glyph source of a raster font and its compiler: one picture per character, drawn with
// '#' (black) and '.' (white), turned into a raster font resource of version 0x0200.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontc {

struct GlyphFont {
  std::string notice;
  int width = 0;   // pixels of every character cell
  int height = 0;  // rows of every character cell
  int points = 0;
  int vertRes = 96;
  int horizRes = 96;
  int ascent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int weight = 400;
  int charSet = 0;
  int pitchFamily = 0x01;
  uint8_t first = 0x20;
  uint8_t last = 0x7F;
  uint8_t defaultChar = 0x7F;  // absolute character code
  uint8_t breakChar = 0x20;    // absolute character code
  // glyphs[k] is character first + k; the last one is the glyph behind the last character.
  // Each glyph is height rows of width pixels, 1 = black.
  std::vector<std::vector<uint8_t>> glyphs;
};

// Reads a glyph source. False with a message naming the line on any error.
bool ParseGlyphSource(const std::string& text, GlyphFont& font, std::string* error);

// Builds the font resource bytes.
std::vector<uint8_t> CompileFont(const GlyphFont& font);

// The bytes as a C++ initializer list (for compiling a font into a program).
std::string AsInitializer(const std::vector<uint8_t>& bytes);

}  // namespace fontc
