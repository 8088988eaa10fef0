// Raster font resources (font.h): ParseFont checks a version 0x0200 font against its own
// tables before anything reads a glyph, and the library's built-in 8 x 16 system font. Used by
// the resource manager's font loading and by the run time's text drawing.
#include "penlib/rsc/font.h"

#include <span>

#include "formats/resource_format.h"

namespace penlib {
namespace {

const uint8_t kSystemFont[] = {
#include "system_font.inc"
};

// The largest character cell side the reader takes, in pixels: far above any font of a 640 x 400
// panel, and a bound on how far a damaged character table can send the glyph reader.
constexpr int kMaxCellSide = 255;

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

namespace {

// The character table entry of c; a character outside first..last takes the default's.
const rscfmt::FontCharEntry& Entry(const FontFace& f, uint8_t c) {
  if (c < f.firstChar || c > f.lastChar) c = f.defaultChar;
  return *rscfmt::Record<rscfmt::FontCharEntry>(
      std::span<const uint8_t>(f.data, f.size),
      rscfmt::FontCharEntryAt(static_cast<size_t>(c - f.firstChar)));
}

// The glyphs of the characters first..last turned from byte columns (each eight pixels wide, top
// row first) into rows.
std::shared_ptr<const GlyphRows> PackGlyphs(const FontFace& face) {
  auto packed = std::make_shared<GlyphRows>();
  const int height = face.pixelHeight;
  std::array<GlyphRows::Glyph, 256> own{};
  for (int c = face.firstChar; c <= face.lastChar; ++c) {
    const rscfmt::FontCharEntry& e = Entry(face, static_cast<uint8_t>(c));
    GlyphRows::Glyph g;
    g.width = e.width;
    g.rowBytes = static_cast<uint16_t>((g.width + 7) / 8);
    g.offset = static_cast<uint32_t>(packed->rows.size());
    const size_t offset = e.offset;
    for (int y = 0; y < height; ++y) {
      for (int k = 0; k < g.rowBytes; ++k) {
        packed->rows.push_back(face.data[offset + static_cast<size_t>(k) * height + y]);
      }
      // The bits past the width are not the glyph's.
      if (g.width % 8) packed->rows.back() &= static_cast<uint8_t>(0xFF << (8 - g.width % 8));
    }
    own[static_cast<size_t>(c)] = g;
  }
  packed->rows.push_back(0);
  bool fixed = true;
  for (int c = 0; c < 256; ++c) {
    const bool inside = c >= face.firstChar && c <= face.lastChar;
    packed->glyphs[static_cast<size_t>(c)] =
        own[inside ? static_cast<size_t>(c) : face.defaultChar];
    fixed = fixed && packed->glyphs[static_cast<size_t>(c)].width == packed->glyphs[0].width;
  }
  packed->fixedPitch = fixed;
  return packed;
}

}  // namespace

int FontFace::CharWidth(uint8_t c) const {
  if (!data) return 0;
  return Entry(*this, c).width;
}

bool FontFace::GlyphPixel(uint8_t c, int x, int y) const {
  if (!data) return false;
  const rscfmt::FontCharEntry& e = Entry(*this, c);
  const int width = e.width;
  if (x < 0 || y < 0 || x >= width || y >= pixelHeight) return false;
  const size_t offset = e.offset;
  uint8_t b = data[offset + static_cast<size_t>(x / 8) * pixelHeight + y];
  return (b >> (7 - x % 8)) & 1;
}

bool ParseFont(const uint8_t* data, size_t size, FontFace& face, std::string* error) {
  using namespace rscfmt;
  const std::span<const uint8_t> bytes(data, data ? size : 0);
  const FontHeader* h = Record<FontHeader>(bytes, 0);
  if (!h) return Fail(error, "font shorter than its header");
  if (h->version != kFontVersion) return Fail(error, "not a 0x0200 font");
  if (h->size > size) return Fail(error, "font larger than its data");
  if (h->type & kFontTypeVector) return Fail(error, "not a raster font");
  const int height = h->pixelHeight;
  if (height <= 0 || height > kMaxCellSide) return Fail(error, "font height out of range");
  const uint8_t first = h->firstChar, last = h->lastChar;
  if (first > last) return Fail(error, "font's first character above its last");
  const uint8_t def = static_cast<uint8_t>(first + h->defaultChar);
  if (def < first || def > last) return Fail(error, "font's default character outside it");
  const size_t entries = static_cast<size_t>(last - first) + 2;
  if (FontCharEntryAt(entries) > size) return Fail(error, "font's character table past its end");
  int maxWidth = 0;
  for (size_t k = 0; k < entries; ++k) {
    const FontCharEntry* e = Record<FontCharEntry>(bytes, FontCharEntryAt(k));
    const size_t width = e->width, offset = e->offset;
    if (width > static_cast<size_t>(kMaxCellSide))
      return Fail(error, "font character wider than 255 pixels");
    const size_t glyphBytes = (width + 7) / 8 * static_cast<size_t>(height);
    if (offset > size || glyphBytes > size - offset) {
      return Fail(error, "font character table points outside the font");
    }
    if (k + 1 < entries && static_cast<int>(width) > maxWidth) maxWidth = static_cast<int>(width);
  }
  face.data = data;
  face.size = size;
  face.pixelHeight = height;
  face.maxWidth = maxWidth;
  face.ascent = h->ascent;
  face.firstChar = first;
  face.lastChar = last;
  face.defaultChar = def;
  face.packed = PackGlyphs(face);
  return true;
}

const uint8_t* SystemFontData() {
  return kSystemFont;
}

size_t SystemFontSize() {
  return sizeof kSystemFont;
}

}  // namespace penlib
