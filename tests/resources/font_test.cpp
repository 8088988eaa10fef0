// Fonts: the glyph compiler, the library's reader, and an independent raster-font reader.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "formats/resource_format.h"
#include "penlib/rsc/font.h"
#include "tests/resources/helpers.h"
#include "tools/fontc/glyph_font.h"

namespace {

using namespace rscfmt;

// A parse failure is recorded with EXPECT, because the fatal ASSERT form cannot be used in a
// function that returns a value. The caller therefore goes on with whatever the parser left in the
// font.
fontc::GlyphFont Source(const char* path) {
  fontc::GlyphFont font;
  std::string error;
  EXPECT_TRUE(fontc::ParseGlyphSource(rsctest::ReadText(path), font, &error)) << error;
  return font;
}

// The glyph cells hold one element per pixel, row after row, so row 10 of a 10-pixel-wide glyph
// starts at element 100. The character must not lie below f.first, since the difference is used
// directly as an index.
bool Ink(const fontc::GlyphFont& f, uint8_t c, int row) {
  const auto& g = f.glyphs[c - f.first];
  for (int x = 0; x < f.width; ++x) {
    if (g[row * f.width + x]) return true;
  }
  return false;
}

TEST(Font, DemoFontHeaderAndTable) {
  std::vector<uint8_t> b = fontc::CompileFont(Source(ORSA_DEMO_GLYPHS));
  // 118 header bytes, 97 table entries of 4 bytes and 97 glyphs of 24 bytes make 118 + 388 + 2328
  // = 2834. ASSERT stops here on a wrong size because the reads below use fixed offsets.
  ASSERT_EQ(b.size(), 2834u);
  EXPECT_EQ(b, rsctest::BuiltResource(0x800A));  // the container holds the same bytes
  const uint8_t* p = b.data();
  // Pairs of byte offset and expected 16-bit value. The last one, 194 at offset 99, is the 97
  // glyphs times the 2 bytes that a 10-pixel row takes.
  struct Word {
    size_t at;
    uint16_t value;
  } words[] = {{0, 0x0200}, {66, 0},   {68, 12}, {70, 48}, {72, 96}, {74, 0},  {76, 0},
               {78, 0},     {83, 400}, {86, 10}, {88, 12}, {91, 10}, {93, 10}, {99, 194}};
  for (const Word& w : words) EXPECT_EQ(GetU16(p + w.at), w.value) << "offset " << w.at;
  EXPECT_EQ(GetU32(p + 2), 2834u);
  // The glyph bytes start right after the character table: 118 + 97 * 4 = 506 = 0x01FA.
  EXPECT_EQ(GetU32(p + 113), 0x01FAu);
  EXPECT_EQ(GetU32(p + 101) | GetU32(p + 105) | GetU32(p + 109), 0u);
  EXPECT_EQ(p[80] | p[81] | p[82] | p[85] | p[117], 0);
  EXPECT_EQ(p[90], 0x01);
  EXPECT_EQ(p[95], 0x20);
  EXPECT_EQ(p[96], 0x7F);
  // The default character is stored relative to the first one: 0x20 + 0x5F = 0x7F. The break
  // character below follows the same rule, so its 0 means the space.
  EXPECT_EQ(p[97], 0x5F);
  EXPECT_EQ(p[98], 0);
  EXPECT_NE(p[6], 0);  // a notice
  // The range 0x20 to 0x7F has 96 characters, and the table has one entry more. Each entry is a
  // width word and an offset word; the last offset is 506 + 24 * 96 = 2810, and its 24 bytes end
  // exactly at 2834.
  for (size_t k = 0; k < 97; ++k) {
    EXPECT_EQ(GetU16(p + 118 + 4 * k), 10);
    EXPECT_EQ(GetU16(p + 120 + 4 * k), 0x01FA + 24 * k);
  }
}

TEST(Font, DemoGlyphs) {
  fontc::GlyphFont f = Source(ORSA_DEMO_GLYPHS);
  std::vector<uint8_t> b = fontc::CompileFont(f);
  // "A" exactly as drawn, read back from the two byte-columns.
  const char* a[12] = {"....#.....", "...###....", "..##.##...", ".##...##..",
                       ".#######..", ".##...##..", ".##...##..", ".##...##..",
                       ".##...##..", "####.####.", "..........", ".........."};
  // 'A' is entry 0x41 - 0x20 = 33, so its bytes start at 506 + 24 * 33 = 1298.
  const uint8_t* g = b.data() + 0x01FA + 24 * ('A' - 0x20);
  for (int y = 0; y < 12; ++y) {
    std::string row;
    // Glyph bytes run down a column 8 pixels wide before the next column starts, with the leftmost
    // pixel in the top bit. Pixel x = 9, y = 3 is thus in byte 12 + 3 = 15, at bit 6.
    for (int x = 0; x < 10; ++x) row += (g[(x / 8) * 12 + y] >> (7 - x % 8)) & 1 ? '#' : '.';
    EXPECT_EQ(row, a[y]) << "row " << y;
  }
  // These characters reach below the baseline, so one of the two bottom rows must have ink.
  for (uint8_t c : std::string("gjpqy$,;[]_{|}")) {
    EXPECT_TRUE(Ink(f, c, 10) || Ink(f, c, 11)) << c;
  }
  // The counterpart: letters and digits that stand on the baseline leave rows 10 and 11 blank.
  for (uint8_t c : std::string("ABXZ019bdhklaemnsx")) {
    EXPECT_FALSE(Ink(f, c, 10) || Ink(f, c, 11)) << c;
  }
  // Small letters without an ascender leave the two top rows blank, while the tall characters of
  // the next check start in row 0.
  for (uint8_t c : std::string("aemnsx")) EXPECT_FALSE(Ink(f, c, 0) || Ink(f, c, 1)) << c;
  for (uint8_t c : std::string("bdhklBH7")) EXPECT_TRUE(Ink(f, c, 0)) << c;
  // Entry 0x5F is character 0x7F, the solid block that stands in for characters outside the range.
  const uint8_t* block = b.data() + 0x01FA + 24 * 0x5F;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(block[i], 0xFF);
    // The second byte-column carries pixels 8 and 9 in its two top bits. The six bits beyond the
    // cell width must stay zero, which gives 0xC0 even for a solid glyph.
    EXPECT_EQ(block[12 + i], 0xC0);
  }
  const uint8_t* space = b.data() + 0x01FA;
  // Entry 96 is the extra glyph after the last character; it is blank, like the space.
  const uint8_t* after = b.data() + 0x01FA + 24 * 96;
  for (int i = 0; i < 24; ++i) EXPECT_EQ(space[i] | after[i], 0);
}

TEST(Font, ReaderMatchesTheGlyphSources) {
  struct Case {
    const char* glyphs;
    int width, height, ascent;
  } cases[] = {{ORSA_DEMO_GLYPHS, 10, 12, 0}, {ORSA_SYSTEM_GLYPHS, 8, 16, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyphs);
    // The parsed source is the reference here: the compiled bytes go through the library's reader,
    // and the pixels it reports must equal the cells that were drawn.
    fontc::GlyphFont f = Source(c.glyphs);
    std::vector<uint8_t> b = fontc::CompileFont(f);
    penlib::FontFace face;
    std::string error;
    ASSERT_TRUE(penlib::ParseFont(b.data(), b.size(), face, &error)) << error;
    EXPECT_EQ(face.pixelHeight, c.height);
    EXPECT_EQ(face.maxWidth, c.width);
    EXPECT_EQ(face.ascent, c.ascent);
    EXPECT_EQ(face.firstChar, 0x20);
    EXPECT_EQ(face.lastChar, 0x7F);
    // The reader gives the default character as a character code, with the first character already
    // added to the stored 0x5F.
    EXPECT_EQ(face.defaultChar, 0x7F);
    for (int ch = 0x20; ch <= 0x7F; ++ch) {
      EXPECT_EQ(face.CharWidth(static_cast<uint8_t>(ch)), c.width);
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          // ASSERT ends the test at the first wrong pixel. With EXPECT, a swapped byte order could
          // report thousands of failures, as the demo font alone has 96 * 120 = 11520 pixels to
          // compare.
          ASSERT_EQ(face.GlyphPixel(static_cast<uint8_t>(ch), x, y),
                    f.glyphs[ch - 0x20][y * c.width + x] != 0)
              << ch << " at " << x << ", " << y;
        }
      }
    }
    // Outside 0x20..0x7F: the solid default glyph.
    EXPECT_TRUE(face.GlyphPixel(0x80, 0, 0));
    // A code below the range gets the same block, checked here at the opposite corner of the cell.
    EXPECT_TRUE(face.GlyphPixel(0x05, c.width - 1, c.height - 1));
    // A column equal to the width lies outside the cell and reads as blank, not as the start of
    // the next glyph.
    EXPECT_FALSE(face.GlyphPixel('A', c.width, 0));
  }
  // The library carries the system font compiled from its glyph source.
  std::vector<uint8_t> sys = fontc::CompileFont(Source(ORSA_SYSTEM_GLYPHS));
  // The sizes must agree before the bytes are compared, because std::equal reads sys.size() bytes
  // from a bare pointer and has no end to stop at.
  ASSERT_EQ(penlib::SystemFontSize(), sys.size());
  EXPECT_TRUE(std::equal(sys.begin(), sys.end(), penlib::SystemFontData()));
  // An 8-pixel row takes one byte, so a glyph of the system font has 16 bytes: 118 + 388 + 1552 =
  // 2058.
  EXPECT_EQ(sys.size(), 118u + 97 * 4 + 97 * 16);
  // The row width over the whole font is rounded up to an even number: 97 glyphs of one byte give
  // 98. The demo font's 194 is even already.
  EXPECT_EQ(Record<FontHeader>(sys, 0)->widthBytes, 98);
}

// The same fonts read by FreeType's raster-font driver: the 'A' it renders is the one drawn.
TEST(Font, IndependentReaderRendersTheDrawnA) {
  struct Case {
    const char* glyphs;
    int height;
  } cases[] = {{ORSA_DEMO_GLYPHS, 12}, {ORSA_SYSTEM_GLYPHS, 16}};
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.glyphs);
    fontc::GlyphFont f = Source(c.glyphs);
    std::vector<uint8_t> b = fontc::CompileFont(f);
    FT_Face face;
    // FreeType reads from the caller's buffer without copying it, so b has to outlive the face. It
    // does, because the face is released before the iteration ends.
    ASSERT_EQ(FT_New_Memory_Face(lib, b.data(), static_cast<FT_Long>(b.size()), 0, &face), 0);
    ASSERT_GE(face->num_fixed_sizes, 1);
    EXPECT_EQ(face->available_sizes[0].height, c.height);
    ASSERT_GE(face->num_charmaps, 1);
    // FreeType selects a charmap by itself only when it finds a Unicode one, so the font's first
    // map is chosen explicitly before the lookup.
    ASSERT_EQ(FT_Set_Charmap(face, face->charmaps[0]), 0);
    ASSERT_EQ(FT_Select_Size(face, 0), 0);
    FT_UInt index = FT_Get_Char_Index(face, 'A');
    // Index 0 is FreeType's missing glyph, which would otherwise be rendered and compared as if it
    // were the letter.
    ASSERT_NE(index, 0u);
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    ASSERT_EQ(static_cast<int>(bm.rows), c.height);
    ASSERT_EQ(static_cast<int>(bm.width), f.width);
    const auto& a = f.glyphs['A' - 0x20];
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        // FreeType's monochrome bitmap runs row by row, pitch bytes apart, unlike the byte-columns
        // of the font file. The pitch may be larger than the pixels need, so the row start is
        // computed from it and not from the width.
        bool on = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
        EXPECT_EQ(on, a[y * f.width + x] != 0) << x << ", " << y;
      }
    }
    // The face goes before both its library and the buffer b.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
}

TEST(Font, CompilerRefusesIncompleteSources) {
  // Each source has one fault: no cell line, no glyph for 'B', a row of 3 pixels in a 2-pixel
  // cell, a new character after one row of two, and a keyword the format lacks. The message is a
  // fragment, so the compiler may add a line number around it.
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"first 0x41\nlast 0x41\ndefault 0x41\nbreak 0x41\n", "no cell size"},
      {"cell 2 2\nfirst 0x41\nlast 0x42\ndefault 0x41\nbreak 0x41\nchar 'A'\n##\n..\n",
       "character 0x42 has no glyph"},
      {"cell 2 2\nchar 'A'\n###\n", "a glyph row has 3 pixels"},
      {"cell 2 2\nchar 'A'\n##\nchar 'B'\n", "too few rows"},
      {"cell 2 2\nsize 4\n", "unknown keyword"},
  };
  for (const Case& c : cases) {
    fontc::GlyphFont f;
    std::string error;
    EXPECT_FALSE(fontc::ParseGlyphSource(c.source, f, &error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Glyph offsets are 16-bit words: a font whose last glyph would start beyond them is refused
// rather than written with offsets that wrap.
TEST(Font, CompilerRefusesGlyphsPastTheSixteenBitOffsets) {
  // Builds a source of blank 32 x 64 glyphs, 4 * 64 = 256 bytes apiece when compiled. First,
  // default and break are the same character, which keeps the source complete for whatever range
  // is asked for.
  auto source = [](int first, int last) {
    std::string text = "cell 32 64\nfirst " + std::to_string(first) + "\nlast " +
                       std::to_string(last) + "\ndefault " + std::to_string(first) + "\nbreak " +
                       std::to_string(first) + "\n";
    // The counter is an int so that the loop can end after 255; a byte would wrap to 0.
    for (int c = first; c <= last; ++c) {
      text += "char " + std::to_string(c) + "\n";
      for (int y = 0; y < 64; ++y) text += std::string(32, '.') + "\n";
    }
    return text;
  };
  fontc::GlyphFont f;
  std::string error;
  // The accepted range shows that the cell size itself is allowed: with 97 glyphs the last one
  // starts at 506 + 96 * 256 = 25082, well within 65535.
  ASSERT_TRUE(fontc::ParseGlyphSource(source(0x20, 0x7F), f, &error)) << error;
  // With 256 characters and the extra glyph the table ends at 118 + 257 * 4 = 1146. The last glyph
  // would start at 1146 + 256 * 256 = 66682, which no 16-bit word can hold.
  EXPECT_FALSE(fontc::ParseGlyphSource(source(0, 255), f, &error));
  EXPECT_NE(error.find("16-bit glyph offsets"), std::string::npos) << error;
}

}  // namespace
