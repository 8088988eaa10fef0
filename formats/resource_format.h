// The on-disk records of the resource container and of the resources inside it: the container
// header and directory, form resources and their object records, bitmaps and the raster font.
// Each record is declared once, here, as a packed struct of fixed little-endian fields, and is
// shared by the build step that writes the container, the library that reads it, the resource
// dump and the tests.
//
// Every field type (formats/little_endian.h) holds its bytes in file order and reads and writes
// them by shifts, so a record means the same on any host; every record has byte alignment, so
// it may be viewed at any offset of a byte buffer. A reader views a record only through Record<T>,
// which checks that the whole record lies inside the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "formats/little_endian.h"

namespace rscfmt {

// The fixed little-endian fields and byte helpers the records are made of.
using little_endian::GetI16;
using little_endian::GetU16;
using little_endian::GetU32;
using little_endian::GetU64;
using little_endian::Le16;
using little_endian::Le32;
using little_endian::LeS16;
using little_endian::PutU16;
using little_endian::PutU32;

// The shared rectangle: left, top, width, height in pixels. In resources a width or height of
// -1 means the full screen, the bitmap's own size or the text's extent, by record.
struct RscRect {
  LeS16 left;
  LeS16 top;
  LeS16 width;
  LeS16 height;
};
static_assert(sizeof(RscRect) == 8);

// --- Viewing records in bytes ------------------------------------------------------------------
template <typename T>
concept OnDiskRecord = std::is_trivially_copyable_v<T> && alignof(T) == 1;

// The record of type T at offset of bytes, or null when it does not lie wholly inside them.
template <OnDiskRecord T>
const T* Record(std::span<const uint8_t> bytes, size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(bytes.data() + offset);
}

// The same for a buffer being written.
template <OnDiskRecord T>
T* EditRecord(std::span<uint8_t> bytes, size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return nullptr;
  return reinterpret_cast<T*>(bytes.data() + offset);
}

// Appends a record's bytes to out.
template <OnDiskRecord T>
void AppendRecord(std::vector<uint8_t>& out, const T& record) {
  // Grown, then copied into: g++ 12 at -O2 takes an insert of the record's bytes for an
  // overflow of the vector's old storage.
  size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &record, sizeof(T));
}

// ================================================================================================
// The container
// ================================================================================================
//
// A container starts with the file header, the directory follows directly behind it, and the
// resources follow the directory without gaps, in directory order: forms by ascending id,
// bitmaps by ascending id, then the font. Directory offsets are absolute file offsets, so the
// step that appends a container behind an executable image moves every one of them.

// The container header (26 bytes, at container offset 0).
//   0  12 bytes  the container's mark: FB 52 08 02 78 25 00 00 58 03 52 48
//  12  16 bits   directory size in bytes = entry count x 16
//  14  16 bits   directory entry count
//  16  10 bytes  zero (reserved)
struct RscFileHeader {
  uint8_t mark[12];
  Le16 dirSize;
  Le16 dirCount;
  uint8_t reserved[10];
};
static_assert(sizeof(RscFileHeader) == 26);

// The mark every container header opens with. The reader takes a file whose first twelve
// bytes are these as a container of its own.
constexpr uint8_t kFileHeaderMark[12] = {0xFB, 0x52, 0x08, 0x02, 0x78, 0x25,
                                         0x00, 0x00, 0x58, 0x03, 0x52, 0x48};

// A directory entry (16 bytes each, entry-count of them from container offset 26).
//   0  16 bits  resource id, unique across all types
//   2  16 bits  resource type (ResourceType)
//   4  16 bits  size of the resource in bytes
//   6  16 bits  attribute word (kAttr...)
//   8  32 bits  file offset of the resource's first byte, from the start of the whole file
//  12  32 bits  zero (reserved)
struct RscDirEntry {
  Le16 id;
  Le16 type;
  Le16 size;
  Le16 attributes;
  Le32 fileOffset;
  uint8_t reserved[4];
};
static_assert(sizeof(RscDirEntry) == 16);

enum ResourceType : uint16_t {
  kRscTypeFont = 2,
  kRscTypeBitmap = 5,
  kRscTypeForm = 6,
};

// Attribute words the build step writes; the reader does not interpret them (docs/resources.md).
constexpr uint16_t kAttrForm = 0x0000;
constexpr uint16_t kAttrFirstBitmap = 0x0102;  // bitmap 0x8000
constexpr uint16_t kAttrOther = 0x0103;        // the other bitmaps and the font
constexpr uint16_t kFirstBitmapId = 0x8000;    // the one bitmap with its own attribute word

// The start of an MZ executable, as far as a reader needs it to find the end of the load
// image (the container begins there).
//   0  2 bytes  "MZ"
//   2  16 bits  bytes used in the last 512-byte page; 0 means the whole page
//   4  16 bits  number of 512-byte pages, the last one counted even when partly used
// (The parser that finds the container behind an executable image: formats/executable_image.h.)
struct MzHeader {
  uint8_t mark[2];
  Le16 lastPageBytes;
  Le16 pages;
};
static_assert(sizeof(MzHeader) == 6);
constexpr size_t kMzPageSize = 512;  // the MZ header counts its load image in 512-byte pages

// ================================================================================================
// Form resources
// ================================================================================================
//
// The form header comes first; the sections follow without gaps in the fixed order fields,
// controls, labels, the fifth list (empty in every form), pictures, and last the string table,
// which ends at the last byte of the resource. A section with count 0 has the null RelPtr.

// A pointer inside a form resource: a 16-bit offset from the first byte of the resource, then
// the marker 0xFFFF. The null pointer is 0 in both words.
struct RelPtr {
  Le16 offset;
  Le16 marker;
};
static_assert(sizeof(RelPtr) == 4);
constexpr uint16_t kRelPtrMarker = 0xFFFF;

// The form header (80 bytes).
//   0  Rect     form bounds; a width or height of -1 means the full screen
//   8  16 bits  zero (reserved)
//  10  16 bits  field records     12  control records   14  label records
//  16  16 bits  fifth-list records (0)                  18  picture records
//  20  RelPtr   fields   24 controls   28 labels   32 fifth list   36 pictures   40 string table
//  44  36 bytes zero (reserved)
struct FormResourceHeader {
  RscRect bounds;
  Le16 reserved8;
  Le16 fieldCount;
  Le16 controlCount;
  Le16 labelCount;
  Le16 fifthCount;
  Le16 pictureCount;
  RelPtr fields;
  RelPtr controls;
  RelPtr labels;
  RelPtr fifth;
  RelPtr pictures;
  RelPtr strings;
  uint8_t reserved44[36];
};
static_assert(sizeof(FormResourceHeader) == 80);

// A text field (71 bytes).
//   0  12 bytes  zero in the file: the field's run-time state
//  12  16 bits   field id
//  14  Rect      bounds
//  22  16 bits   attribute word (0x0001, 0x4003, 0x0200 in the forms of the demonstration)
//  24  9 bytes   zero;  33 byte;  34 byte;  35 28 bytes zero;  63 byte;  64 zero;  65 byte
//  66  5 bytes   zero
struct FieldRecord {
  uint8_t state[12];
  Le16 id;
  RscRect bounds;
  Le16 attributes;
  uint8_t zero24[9];
  uint8_t byte33;
  uint8_t byte34;
  uint8_t zero35[28];
  uint8_t byte63;
  uint8_t zero64;
  uint8_t byte65;
  uint8_t zero66[5];
};
static_assert(sizeof(FieldRecord) == 71);
static_assert(offsetof(FieldRecord, byte63) == 63 && offsetof(FieldRecord, byte65) == 65);

// A push button or a check box (51 bytes).
//   0  16 bits   textIndex of the caption; 0 = none
//   2  16 bits   group: 0 for push buttons, shared by the check boxes of one course
//   4  6 bytes   zero
//  10  Rect      bounds
//  18  16 bits   control id
//  20  16 bits   style (kStyle...)
//  22  16 bits   drawn flag: 1 drawn with frame and caption, 0 only its bounds answer the pen
//  24  11 bytes  the same in every control (kControlConstant)
//  35  32 bits   the caption's place; the reader takes the caption from the textIndex instead
//  39  12 bytes  zero
struct ControlRecord {
  Le16 textIndex;
  Le16 group;
  uint8_t zero4[6];
  RscRect bounds;
  Le16 id;
  Le16 style;
  Le16 drawn;
  uint8_t constant[11];
  Le32 caption;
  uint8_t zero39[12];
};
static_assert(sizeof(ControlRecord) == 51);
static_assert(offsetof(ControlRecord, caption) == 35);

// Words 24, 26, 28, 30, 32 and byte 34 of a control: 11, 0, 1, 0, 1 and 1 in every control.
constexpr uint8_t kControlConstant[11] = {11, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1};
constexpr uint16_t kStylePushButton = 0;
constexpr uint16_t kStyleCheckBox = 1;

// A text label or a line (19 bytes).
//   0  16 bits  label id
//   2  16 bits  textIndex; 0 for a line
//   4  16 bits  kind (kLabelKind...)
//   6  5 bytes  zero
//  11  Rect     a text label's first line (width, height -1: the text's extent), or a line's
//               start point and extent
struct LabelRecord {
  Le16 id;
  Le16 textIndex;
  Le16 kind;
  uint8_t zero6[5];
  RscRect rect;
};
static_assert(sizeof(LabelRecord) == 19);
constexpr uint16_t kLabelKindText = 0;
constexpr uint16_t kLabelKindLine = 1;

// A picture placed on the form (16 bytes).
//   0  16 bits  picture id
//   2  Rect     where the bitmap's top-left pixel goes; width, height -1: the bitmap's size
//  10  16 bits  resource id of the bitmap
//  12  4 bytes  zero in the file: run-time slot
struct PictureRecord {
  Le16 id;
  RscRect rect;
  Le16 bitmapId;
  uint8_t slot[4];
};
static_assert(sizeof(PictureRecord) == 16);

// The string table's header (16 bytes), then (n + 1) 16-bit offsets from the table's start
// (entry k - 1 is where text k begins, entry n is the table's size), then the n texts, each
// zero-terminated, in order and without gaps. Texts are counted from 1; textIndex 0 is none.
//   0  2 bytes   "SS"
//   2  16 bits   n, the number of texts
//   4  12 bytes  zero
struct StringTableHeader {
  uint8_t mark[2];
  Le16 count;
  uint8_t zero4[12];
};
static_assert(sizeof(StringTableHeader) == 16);
constexpr uint8_t kStringTableMark[2] = {'S', 'S'};

// ================================================================================================
// Bitmap resources
// ================================================================================================

// The bitmap header (16 bytes); the compressed data follows: the stream opening FA 06 40, then
// the run-length stream, which ends with 0x00, the last byte of the resource.
//   0  2 bytes   "BI"
//   2  16 bits   size of this header: 16
//   4  16 bits   width in pixels
//   6  16 bits   height in pixels
//   8  16 bits   size of the data behind the header = resource size - 16
//  10  6 bytes   00 01 01 00 00 00 (kBitmapHeaderTail)
struct BitmapHeader {
  uint8_t mark[2];
  Le16 headerSize;
  LeS16 width;
  LeS16 height;
  Le16 dataSize;
  uint8_t tail[6];
};
static_assert(sizeof(BitmapHeader) == 16);
constexpr uint8_t kBitmapMark[2] = {'B', 'I'};
constexpr uint8_t kBitmapHeaderTail[6] = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
constexpr uint8_t kBitmapStreamPrefix[3] = {0xFA, 0x06, 0x40};

// The run-length layer: a control byte c of 0x01..0x7F copies the next c bytes, 0x81..0xFF
// repeats the next byte c - 128 times, 0x00 ends the stream.
constexpr uint8_t kRleEnd = 0x00;
constexpr uint8_t kRleRunBase = 0x80;
constexpr int kRleMaxCount = 127;

// The row-delta layer: rows of 16-bit words, and a change mask of one bit a row byte.
inline int BitmapRowBytes(int width) {
  return 2 * ((width + 15) / 16);
}
inline int BitmapMaskBytes(int rowBytes) {
  return (rowBytes + 7) / 8;
}

// ================================================================================================
// The raster font, version 0x0200
// ================================================================================================

// The font header (118 bytes), then the character table, then the glyphs.
//   0 version  2 size of the whole font (32 bits)  6 notice (60 bytes, zero-terminated)
//  66 type (bit 0: vector)  68 points  70 vertical and 72 horizontal resolution  74 ascent
//  76 internal and 78 external leading  80 italic, 81 underline, 82 strike-out (bytes)
//  83 weight  85 character set (byte)  86 pixel width  88 pixel height  90 pitch and family
//  91 average and 93 maximum width  95 first, 96 last, 97 default, 98 break character (bytes;
//  default and break counted from the first)  99 width bytes  101 device, 105 face, 109 bits
//  pointer, 113 bits offset (32 bits each)  117 reserved (byte)
struct FontHeader {
  Le16 version;
  Le32 size;
  uint8_t notice[60];
  Le16 type;
  Le16 points;
  Le16 vertRes;
  Le16 horizRes;
  LeS16 ascent;
  Le16 internalLeading;
  Le16 externalLeading;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  Le16 weight;
  uint8_t charSet;
  Le16 pixelWidth;
  LeS16 pixelHeight;
  uint8_t pitchFamily;
  Le16 avgWidth;
  Le16 maxWidth;
  uint8_t firstChar;
  uint8_t lastChar;
  uint8_t defaultChar;
  uint8_t breakChar;
  Le16 widthBytes;
  Le32 device;
  Le32 face;
  Le32 bitsPointer;
  Le32 bitsOffset;
  uint8_t reserved;
};
static_assert(sizeof(FontHeader) == 118);
static_assert(offsetof(FontHeader, weight) == 83 && offsetof(FontHeader, widthBytes) == 99);
constexpr uint16_t kFontVersion = 0x0200;
constexpr uint16_t kFontTypeVector = 0x0001;  // bit 0 of the type word; clear for raster fonts

// One entry of the character table: (last - first + 2) of them behind the header, one per
// character and one for the glyph behind the last.
struct FontCharEntry {
  Le16 width;
  Le16 offset;  // of the glyph's first byte, from the start of the font
};
static_assert(sizeof(FontCharEntry) == 4);

// The place of character table entry k.
constexpr size_t FontCharEntryAt(size_t k) {
  return sizeof(FontHeader) + k * sizeof(FontCharEntry);
}

}  // namespace rscfmt
