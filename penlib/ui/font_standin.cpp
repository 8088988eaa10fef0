// Stand-in font reader and system font (see font_standin.h).
#include "penlib/ui/font_standin.h"

#include <vector>

namespace penlib {
namespace {

// Builds a font image in memory once and reads fonts of that same layout: a fixed header, a table
// of four-byte character entries, then the glyph bitmaps. ParseFont checks the header and table
// and fills a FontFace, whose methods then look up widths and pixels straight from the bytes. The
// face borrows those bytes, so they must outlive it. The generated image is a function-local
// static that is not changed after it is built, so its pointer and size stay valid together.
constexpr size_t kHeaderSize = 118;

uint16_t Word(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutWord(std::vector<uint8_t>& v, size_t at, uint16_t w) {
  v[at] = static_cast<uint8_t>(w & 0xFF);
  v[at + 1] = static_cast<uint8_t>(w >> 8);
}

// The generated system font: 8 x 16 cells, characters 0x20 to 0x7F. Each printable glyph is
// a narrow box holding the bits of its code as bars, so that different characters differ;
// 0x7F, the default character, is a solid block.
std::vector<uint8_t> MakeSystemFont() {
  constexpr int kHeight = 16;
  constexpr int kFirst = 0x20, kLast = 0x7F;
  constexpr int kCount = kLast - kFirst + 1;
  // One entry more than there are characters: 97 entries for 96 characters, 388 bytes, so the
  // glyphs start at 118 + 388 = 506.
  const size_t tableSize = static_cast<size_t>(kCount + 1) * 4;
  const size_t bits = kHeaderSize + tableSize;
  std::vector<uint8_t> f(bits + static_cast<size_t>(kCount + 1) * kHeight, 0);
  PutWord(f, 0, 0x0200);
  PutWord(f, 2, static_cast<uint16_t>(f.size()));
  PutWord(f, 86, 8);
  PutWord(f, 88, kHeight);
  PutWord(f, 74, 12);
  f[90] = 0x01;
  PutWord(f, 91, 8);
  PutWord(f, 93, 8);
  f[95] = kFirst;
  f[96] = kLast;
  f[97] = kLast - kFirst;
  PutWord(f, 99, 1);
  PutWord(f, 113, static_cast<uint16_t>(bits));
  // Runs one past the last character to fill the closing entry too; its glyph, like the space's,
  // stays blank.
  for (int k = 0; k <= kCount; ++k) {
    size_t entry = kHeaderSize + static_cast<size_t>(k) * 4;
    size_t glyph = bits + static_cast<size_t>(k) * kHeight;
    PutWord(f, entry, 8);
    PutWord(f, entry + 2, static_cast<uint16_t>(glyph));
    int c = kFirst + k;
    if (k == kCount || c == ' ') continue;
    for (int row = 0; row < kHeight; ++row) {
      uint8_t b = 0;
      if (c == kLast) {
        b = 0xFF;
      } else if (row == 2 || row == 13) {
        b = 0x7C;
      } else if (row > 2 && row < 13) {
        b = 0x44;
        int bit = row - 3;
        // Rows 3 to 9 show bits 0 to 6: 'A' is 0x41, so rows 3 and 9 become bars and the rest keep
        // two side strokes.
        if (bit < 7 && (c >> bit) & 1) b = 0x7C;
      }
      f[glyph + row] = b;
    }
  }
  return f;
}

const std::vector<uint8_t>& SystemFont() {
  static const std::vector<uint8_t> font = MakeSystemFont();
  return font;
}

}  // namespace

int FontFace::CharWidth(uint8_t c) const {
  if (c < firstChar || c > lastChar) c = defaultChar;
  return Word(data + kHeaderSize + static_cast<size_t>(c - firstChar) * 4);
}

bool FontFace::GlyphPixel(uint8_t c, int x, int y) const {
  if (c < firstChar || c > lastChar) c = defaultChar;
  if (x < 0 || y < 0 || y >= pixelHeight || x >= CharWidth(c)) return false;
  size_t offset = Word(data + kHeaderSize + static_cast<size_t>(c - firstChar) * 4 + 2);
  // Glyphs are stored in byte-wide columns, each running the full height: in a 16-row font, x =
  // 10, y = 3 is byte 16 + 3 = 19, bit 5.
  size_t at = offset + static_cast<size_t>(x / 8) * pixelHeight + y;
  // ParseFont doesn't check glyph offsets, so a bitmap running past the data is caught here and
  // reads as white.
  if (at >= size) return false;
  return (data[at] >> (7 - x % 8)) & 1;
}

bool ParseFont(const uint8_t* data, size_t size, FontFace& face, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!data || size < kHeaderSize) return fail("font too short");
  if (Word(data) != 0x0200) return fail("not a version 0x0200 font");
  FontFace f;
  f.data = data;
  f.size = size;
  f.ascent = Word(data + 74);
  f.pixelHeight = Word(data + 88);
  f.maxWidth = Word(data + 93);
  f.firstChar = data[95];
  f.lastChar = data[96];
  // The header holds the default character relative to the first: 0x20 + 0x5F gives 0x7F.
  f.defaultChar = static_cast<uint8_t>(data[95] + data[97]);
  if (f.lastChar < f.firstChar || f.pixelHeight <= 0) return fail("bad font metrics");
  // The + 2 counts both end characters and the closing entry.
  if (kHeaderSize + static_cast<size_t>(f.lastChar - f.firstChar + 2) * 4 > size)
    return fail("character table past the end");
  if (f.defaultChar > f.lastChar) f.defaultChar = f.firstChar;
  // Assigned only after the checks pass, so a failed parse leaves the caller's face unchanged.
  face = f;
  return true;
}

const uint8_t* SystemFontData() {
  return SystemFont().data();
}

size_t SystemFontSize() {
  return SystemFont().size();
}

}  // namespace penlib
