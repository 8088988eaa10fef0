// The record declarations against the documented layouts: every field at its byte offset, and
// the field types reading and writing their bytes little-endian whatever the host.
#include <gtest/gtest.h>

#include <cstddef>

#include "formats/resource_format.h"

namespace {

using namespace rscfmt;

// Container header and directory entry.
static_assert(offsetof(RscFileHeader, dirSize) == 12 && offsetof(RscFileHeader, dirCount) == 14 &&
              offsetof(RscFileHeader, reserved) == 16);
// The gaps between offsets fix the widths: size has the two bytes from 4 to 6, fileOffset the four
// from 8 to 12. These are compile-time checks, so a field that moves stops the build before a test
// can run.
static_assert(offsetof(RscDirEntry, type) == 2 && offsetof(RscDirEntry, size) == 4 &&
              offsetof(RscDirEntry, attributes) == 6 && offsetof(RscDirEntry, fileOffset) == 8 &&
              offsetof(RscDirEntry, reserved) == 12);
static_assert(offsetof(MzHeader, lastPageBytes) == 2 && offsetof(MzHeader, pages) == 4);

// Form resources.
static_assert(offsetof(RscRect, top) == 2 && offsetof(RscRect, width) == 4 &&
              offsetof(RscRect, height) == 6);
// Five counts from offset 10 are followed by pointers of 4 bytes in the same order: fields,
// controls, labels, fifth and pictures. The sixth pointer, to the strings, has no count here,
// because the string table carries its own.
static_assert(offsetof(FormResourceHeader, reserved8) == 8 &&
              offsetof(FormResourceHeader, fieldCount) == 10 &&
              offsetof(FormResourceHeader, controlCount) == 12 &&
              offsetof(FormResourceHeader, labelCount) == 14 &&
              offsetof(FormResourceHeader, fifthCount) == 16 &&
              offsetof(FormResourceHeader, pictureCount) == 18 &&
              offsetof(FormResourceHeader, fields) == 20 &&
              offsetof(FormResourceHeader, controls) == 24 &&
              offsetof(FormResourceHeader, labels) == 28 &&
              offsetof(FormResourceHeader, fifth) == 32 &&
              offsetof(FormResourceHeader, pictures) == 36 &&
              offsetof(FormResourceHeader, strings) == 40 &&
              offsetof(FormResourceHeader, reserved44) == 44);
// The 8 bytes of the rectangle reach from 14 to 22, where the attributes begin without padding.
static_assert(offsetof(FieldRecord, id) == 12 && offsetof(FieldRecord, bounds) == 14 &&
              offsetof(FieldRecord, attributes) == 22 && offsetof(FieldRecord, byte33) == 33 &&
              offsetof(FieldRecord, byte34) == 34 && offsetof(FieldRecord, zero66) == 66);
// The rectangle again fills its 8 bytes exactly, from 10 to 18, and the id follows it.
static_assert(offsetof(ControlRecord, group) == 2 && offsetof(ControlRecord, bounds) == 10 &&
              offsetof(ControlRecord, id) == 18 && offsetof(ControlRecord, style) == 20 &&
              offsetof(ControlRecord, drawn) == 22 && offsetof(ControlRecord, constant) == 24 &&
              offsetof(ControlRecord, zero39) == 39);
// The rectangle starts at the odd offset 11. That works only if the field types are made of bytes;
// an ordinary 16-bit member would be moved to 12, and 11 + 8 = 19 would no longer be the record
// size.
static_assert(offsetof(LabelRecord, textIndex) == 2 && offsetof(LabelRecord, kind) == 4 &&
              offsetof(LabelRecord, rect) == 11);
static_assert(offsetof(PictureRecord, rect) == 2 && offsetof(PictureRecord, bitmapId) == 10 &&
              offsetof(PictureRecord, slot) == 12);
static_assert(offsetof(StringTableHeader, count) == 2);

// Bitmap and font.
static_assert(offsetof(BitmapHeader, headerSize) == 2 && offsetof(BitmapHeader, width) == 4 &&
              offsetof(BitmapHeader, height) == 6 && offsetof(BitmapHeader, dataSize) == 8 &&
              offsetof(BitmapHeader, tail) == 10);
// From offset 91 on, multi-byte fields stand at odd offsets, with the 4-byte bitsOffset at 113. A
// compiler would pad ordinary integers there, so a field of the wrong type shows up as a shift of
// those behind it.
static_assert(offsetof(FontHeader, size) == 2 && offsetof(FontHeader, notice) == 6 &&
              offsetof(FontHeader, type) == 66 && offsetof(FontHeader, points) == 68 &&
              offsetof(FontHeader, vertRes) == 70 && offsetof(FontHeader, horizRes) == 72 &&
              offsetof(FontHeader, ascent) == 74 && offsetof(FontHeader, internalLeading) == 76 &&
              offsetof(FontHeader, externalLeading) == 78 && offsetof(FontHeader, italic) == 80 &&
              offsetof(FontHeader, underline) == 81 && offsetof(FontHeader, strikeOut) == 82 &&
              offsetof(FontHeader, charSet) == 85 && offsetof(FontHeader, pixelWidth) == 86 &&
              offsetof(FontHeader, pixelHeight) == 88 && offsetof(FontHeader, pitchFamily) == 90 &&
              offsetof(FontHeader, avgWidth) == 91 && offsetof(FontHeader, maxWidth) == 93 &&
              offsetof(FontHeader, firstChar) == 95 && offsetof(FontHeader, lastChar) == 96 &&
              offsetof(FontHeader, defaultChar) == 97 && offsetof(FontHeader, breakChar) == 98 &&
              offsetof(FontHeader, device) == 101 && offsetof(FontHeader, face) == 105 &&
              offsetof(FontHeader, bitsPointer) == 109 && offsetof(FontHeader, bitsOffset) == 113 &&
              offsetof(FontHeader, reserved) == 117);
// Entry 96 is the last of a font with 97 glyphs. It starts at 118 + 384 = 502 and ends at 506,
// where the glyph bytes begin in such a font.
static_assert(FontCharEntryAt(0) == 118 && FontCharEntryAt(96) == 118 + 4 * 96);

TEST(Records, FieldsAreLittleEndianBytes) {
  // Value initialization clears the fields not set below, and the comparison covers them too,
  // since it runs over the full 16 bytes.
  RscDirEntry e{};
  e.id = 0x800A;
  // 2834 is 0x0B12, so the low byte 0x12 has to come first in memory.
  e.size = 2834;
  e.fileOffset = 0x000134C5;
  const auto* b = reinterpret_cast<const uint8_t*>(&e);
  // Twelve bytes are written out; the language fills the remaining four with zero, which matches
  // the reserved field.
  const uint8_t expected[16] = {0x0A, 0x80, 0, 0, 0x12, 0x0B, 0, 0, 0xC5, 0x34, 0x01, 0x00};
  EXPECT_TRUE(std::equal(b, b + 16, expected));
  // Reading back through the field has to undo the byte order, whatever the host uses itself.
  EXPECT_EQ(e.fileOffset, 0x134C5u);
  RscRect r{};
  r.left = -3;
  // -14 as a 16-bit two's complement number is 0xFFF2, stored as 0xF2 and then 0xFF at bytes 2 and
  // 3.
  r.top = -14;
  // The sign must survive the way through the bytes: a reader that did not extend it would give
  // 65533 here.
  EXPECT_EQ(r.left, -3);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r)[2], 0xF2);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r)[3], 0xFF);
}

TEST(Records, AViewMustLieInsideItsBytes) {
  const std::vector<uint8_t> bytes(20, 0);
  EXPECT_NE(Record<PictureRecord>(bytes, 4), nullptr);  // 4 + 16 = 20: the last byte fits
  // One byte further, 5 + 16 = 21 is past the 20 bytes, and the answer is null rather than a view
  // cut short.
  EXPECT_EQ(Record<PictureRecord>(bytes, 5), nullptr);
  EXPECT_EQ(Record<RscFileHeader>(bytes, 0), nullptr);
  // At this position a sum of offset and size wraps around: SIZE_MAX + 2 is 1, which would pass a
  // simple comparison with 20. The check has to hold without such a sum.
  EXPECT_EQ(Record<Le16>(bytes, SIZE_MAX), nullptr);
  // An empty span may have no data pointer at all, so the size must be checked before an address
  // is formed.
  EXPECT_EQ(Record<Le16>(std::span<const uint8_t>(), 0), nullptr);
}

}  // namespace
