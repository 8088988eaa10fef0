#include "penlib/rsc/font.h"

#include "formats/resource_format.h"

namespace penlib {
namespace {

const uint8_t kSystemFont[] = {
#include "system_font.inc"
};

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

int FontFace::CharWidth(uint8_t c) const {
  if (!data) return 0;
  if (c < firstChar || c > lastChar) c = defaultChar;
  return rscfmt::GetU16(data + rscfmt::kFontCharTableOffset +
                        static_cast<size_t>(c - firstChar) * rscfmt::kFontCharEntrySize);
}

bool FontFace::GlyphPixel(uint8_t c, int x, int y) const {
  if (!data) return false;
  if (c < firstChar || c > lastChar) c = defaultChar;
  const uint8_t* e = data + rscfmt::kFontCharTableOffset +
                     static_cast<size_t>(c - firstChar) * rscfmt::kFontCharEntrySize;
  int width = rscfmt::GetU16(e);
  if (x < 0 || y < 0 || x >= width || y >= pixelHeight) return false;
  size_t offset = rscfmt::GetU16(e + 2);
  uint8_t b = data[offset + static_cast<size_t>(x / 8) * pixelHeight + y];
  return (b >> (7 - x % 8)) & 1;
}

bool ParseFont(const uint8_t* data, size_t size, FontFace& face, std::string* error) {
  using namespace rscfmt;
  if (!data || size < kFontCharTableOffset) return Fail(error, "font shorter than its header");
  if (GetU16(data + kFontVersionOffset) != kFontVersion) return Fail(error, "not a 0x0200 font");
  if (GetU32(data + kFontSizeOffset) > size) return Fail(error, "font larger than its data");
  if (GetU16(data + kFontTypeOffset) & 1) return Fail(error, "not a raster font");
  int height = GetI16(data + kFontPixelHeightOffset);
  if (height <= 0 || height > 255) return Fail(error, "font height out of range");
  uint8_t first = data[kFontFirstCharOffset], last = data[kFontLastCharOffset];
  if (first > last) return Fail(error, "font's first character above its last");
  uint8_t def = static_cast<uint8_t>(first + data[kFontDefaultCharOffset]);
  if (def < first || def > last) return Fail(error, "font's default character outside it");
  size_t entries = static_cast<size_t>(last - first) + 2;
  if (kFontCharTableOffset + entries * kFontCharEntrySize > size) {
    return Fail(error, "font's character table past its end");
  }
  int maxWidth = 0;
  for (size_t k = 0; k < entries; ++k) {
    const uint8_t* e = data + kFontCharTableOffset + k * kFontCharEntrySize;
    size_t width = GetU16(e), offset = GetU16(e + 2);
    if (width > 255) return Fail(error, "font character wider than 255 pixels");
    size_t bytes = (width + 7) / 8 * static_cast<size_t>(height);
    if (offset > size || bytes > size - offset) {
      return Fail(error, "font character table points outside the font");
    }
    if (k + 1 < entries && static_cast<int>(width) > maxWidth) maxWidth = static_cast<int>(width);
  }
  face.data = data;
  face.size = size;
  face.pixelHeight = height;
  face.maxWidth = maxWidth;
  face.ascent = GetI16(data + kFontAscentOffset);
  face.firstChar = first;
  face.lastChar = last;
  face.defaultChar = def;
  return true;
}

const uint8_t* SystemFontData() {
  return kSystemFont;
}

size_t SystemFontSize() {
  return sizeof kSystemFont;
}

}  // namespace penlib
