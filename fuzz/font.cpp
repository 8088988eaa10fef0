// The raster font reader on any bytes: a font it accepts can be measured and drawn in full
// (every character, including those outside its range, which use the default) without reading
// outside the input.
#include "penlib/rsc/font.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  penlib::FontFace face;
  std::string error;
  if (!penlib::ParseFont(data, size, face, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (face.pixelHeight <= 0) std::abort();
  // A glyph's bytes run column of 8 pixels by column, so its first and last pixels bound what
  // drawing it reads; the diagonal and the edges between them are read as well.
  unsigned ink = 0;
  for (int c = 0; c < 256; ++c) {
    auto ch = static_cast<uint8_t>(c);
    int width = face.CharWidth(ch);
    if (width < 0 || width > 255) std::abort();
    if (width == 0) continue;
    int h = face.pixelHeight;
    for (int i = 0; i < std::max(width, h); ++i) {
      ink += face.GlyphPixel(ch, std::min(i, width - 1), std::min(i, h - 1));
      ink += face.GlyphPixel(ch, width - 1, std::min(i, h - 1));
      ink += face.GlyphPixel(ch, std::min(i, width - 1), h - 1);
    }
    if (face.GlyphPixel(ch, width, 0) || face.GlyphPixel(ch, 0, h) || face.GlyphPixel(ch, -1, 0) ||
        face.GlyphPixel(ch, 0, -1)) {
      std::abort();  // outside the glyph there is no ink
    }
  }
  return static_cast<int>(ink & 0);
}
