// The on-disk layout of the resource container and of the resources inside it: the container
// header and directory, form resources, bitmaps and the raster font. Shared by the build step
// that writes the container and by the library that reads it. Everything is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace rscfmt {

// --- Container ---------------------------------------------------------------------------
constexpr size_t kFileHeaderSize = 26;
constexpr size_t kDirEntrySize = 16;
// The first twelve bytes of every container header.
constexpr uint8_t kFileHeaderMagic[12] = {0xFB, 0x52, 0x08, 0x02, 0x78, 0x25,
                                          0x00, 0x00, 0x58, 0x03, 0x52, 0x48};
constexpr size_t kHeaderDirSizeOffset = 12;   // 16 bits: entry count * 16
constexpr size_t kHeaderDirCountOffset = 14;  // 16 bits: entry count
// Bytes 16 to 25 of the header are zero.

// Directory entry fields.
constexpr size_t kEntryIdOffset = 0;
constexpr size_t kEntryTypeOffset = 2;
constexpr size_t kEntrySizeOffset = 4;
constexpr size_t kEntryAttributesOffset = 6;
constexpr size_t kEntryFileOffsetOffset = 8;  // 32 bits, from the start of the whole file
// Bytes 12 to 15 of an entry are zero.

enum ResourceType : uint16_t {
  kRscTypeFont = 2,
  kRscTypeBitmap = 5,
  kRscTypeForm = 6,
};

// Attribute words the build step writes.
constexpr uint16_t kAttrForm = 0x0000;
constexpr uint16_t kAttrFirstBitmap = 0x0102;  // bitmap 0x8000
constexpr uint16_t kAttrOther = 0x0103;        // the other bitmaps and the font

// --- Form resources -------------------------------------------------------------------------
constexpr size_t kFormHeaderSize = 80;
constexpr size_t kFormBoundsOffset = 0;  // Rect: left, top, width, height
constexpr size_t kFormFieldCountOffset = 10;
constexpr size_t kFormControlCountOffset = 12;
constexpr size_t kFormLabelCountOffset = 14;
constexpr size_t kFormFifthCountOffset = 16;
constexpr size_t kFormPictureCountOffset = 18;
constexpr size_t kFormFieldPtrOffset = 20;
constexpr size_t kFormControlPtrOffset = 24;
constexpr size_t kFormLabelPtrOffset = 28;
constexpr size_t kFormFifthPtrOffset = 32;
constexpr size_t kFormPicturePtrOffset = 36;
constexpr size_t kFormStringPtrOffset = 40;

// A RelPtr: 16-bit offset from the start of the resource, then the marker 0xFFFF; null is 0, 0.
constexpr size_t kRelPtrSize = 4;
constexpr uint16_t kRelPtrMarker = 0xFFFF;

constexpr size_t kFieldRecordSize = 71;
constexpr size_t kFieldIdOffset = 12;
constexpr size_t kFieldBoundsOffset = 14;
constexpr size_t kFieldAttributesOffset = 22;
constexpr size_t kFieldByte33 = 33;
constexpr size_t kFieldByte34 = 34;
constexpr size_t kFieldByte63 = 63;
constexpr size_t kFieldByte65 = 65;

constexpr size_t kControlRecordSize = 51;
constexpr size_t kControlTextIndexOffset = 0;
constexpr size_t kControlGroupOffset = 2;
constexpr size_t kControlBoundsOffset = 10;
constexpr size_t kControlIdOffset = 18;
constexpr size_t kControlStyleOffset = 20;
constexpr size_t kControlDrawnOffset = 22;
// Words at 24, 26, 28, 30, 32 and the byte at 34 hold the same values in every control.
constexpr size_t kControlConstOffset = 24;
constexpr uint8_t kControlConstBytes[11] = {11, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1};
constexpr size_t kControlCaptionOffset = 35;  // 32 bits: see docs, ignored when read

constexpr uint16_t kStylePushButton = 0;
constexpr uint16_t kStyleCheckBox = 1;

constexpr size_t kLabelRecordSize = 19;
constexpr size_t kLabelIdOffset = 0;
constexpr size_t kLabelTextIndexOffset = 2;
constexpr size_t kLabelKindOffset = 4;
constexpr size_t kLabelRectOffset = 11;
constexpr uint16_t kLabelKindText = 0;
constexpr uint16_t kLabelKindLine = 1;

constexpr size_t kPictureRecordSize = 16;
constexpr size_t kPictureIdOffset = 0;
constexpr size_t kPictureRectOffset = 2;
constexpr size_t kPictureBitmapOffset = 10;

// StringTable: "SS", count n, 12 zero bytes, (n + 1) offsets from the table start, texts.
constexpr size_t kStringTableHeaderSize = 16;
constexpr uint8_t kStringTableMagic[2] = {0x53, 0x53};
constexpr size_t kStringTableCountOffset = 2;

// --- Bitmap resources -----------------------------------------------------------------------
constexpr size_t kBitmapHeaderSize = 16;
constexpr uint8_t kBitmapMagic[2] = {0x42, 0x49};  // "BI"
constexpr size_t kBitmapHeaderSizeOffset = 2;
constexpr size_t kBitmapWidthOffset = 4;
constexpr size_t kBitmapHeightOffset = 6;
constexpr size_t kBitmapDataSizeOffset = 8;
constexpr uint8_t kBitmapHeaderTail[6] = {0x00, 0x01, 0x01, 0x00, 0x00, 0x00};  // bytes 10..15
constexpr uint8_t kBitmapStreamPrefix[3] = {0xFA, 0x06, 0x40};
constexpr uint8_t kRleEnd = 0x00;
constexpr int kRleMaxCount = 127;  // copies 0x01..0x7F, runs 0x81..0xFF (count + 128)

inline int BitmapRowBytes(int width) {
  return 2 * ((width + 15) / 16);
}
inline int BitmapMaskBytes(int rowBytes) {
  return (rowBytes + 7) / 8;
}

// --- Raster font (version 0x0200) -----------------------------------------------------------
constexpr uint16_t kFontVersion = 0x0200;
constexpr size_t kFontHeaderSize = 118;
constexpr size_t kFontVersionOffset = 0;
constexpr size_t kFontSizeOffset = 2;  // 32 bits
constexpr size_t kFontNoticeOffset = 6;
constexpr size_t kFontNoticeSize = 60;
constexpr size_t kFontTypeOffset = 66;
constexpr size_t kFontPointsOffset = 68;
constexpr size_t kFontVertResOffset = 70;
constexpr size_t kFontHorizResOffset = 72;
constexpr size_t kFontAscentOffset = 74;
constexpr size_t kFontInternalLeadingOffset = 76;
constexpr size_t kFontExternalLeadingOffset = 78;
constexpr size_t kFontItalicOffset = 80;
constexpr size_t kFontUnderlineOffset = 81;
constexpr size_t kFontStrikeOutOffset = 82;
constexpr size_t kFontWeightOffset = 83;
constexpr size_t kFontCharSetOffset = 85;
constexpr size_t kFontPixelWidthOffset = 86;
constexpr size_t kFontPixelHeightOffset = 88;
constexpr size_t kFontPitchFamilyOffset = 90;
constexpr size_t kFontAvgWidthOffset = 91;
constexpr size_t kFontMaxWidthOffset = 93;
constexpr size_t kFontFirstCharOffset = 95;
constexpr size_t kFontLastCharOffset = 96;
constexpr size_t kFontDefaultCharOffset = 97;  // counted from the first character
constexpr size_t kFontBreakCharOffset = 98;    // counted from the first character
constexpr size_t kFontWidthBytesOffset = 99;
constexpr size_t kFontDeviceOffset = 101;
constexpr size_t kFontFaceOffset = 105;
constexpr size_t kFontBitsPointerOffset = 109;
constexpr size_t kFontBitsOffsetOffset = 113;
constexpr size_t kFontReservedOffset = 117;
constexpr size_t kFontCharTableOffset = 118;  // (last - first + 2) entries: width, offset
constexpr size_t kFontCharEntrySize = 4;

// --- Little-endian helpers -----------------------------------------------------------------
inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t GetI16(const uint8_t* p) {
  return static_cast<int16_t>(GetU16(p));
}
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) {
  return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// --- Where a container starts in a file -----------------------------------------------------
// Reads n bytes at a file offset; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, uint8_t* out, size_t n)>;

// The end of the load image an MZ header declares: words at 2 (bytes in the last 512-byte
// page) and 4 (pages, the last one counted even when partly used).
inline uint64_t MzImageEnd(const uint8_t header[6]) {
  uint16_t lastPage = GetU16(header + 2);
  uint16_t pages = GetU16(header + 4);
  if (lastPage == 0) return static_cast<uint64_t>(pages) * 512;
  if (pages == 0) return 0;
  return static_cast<uint64_t>(pages - 1) * 512 + lastPage;
}

// The end of an ELF image as its headers declare it: the largest end of the program headers'
// file ranges, of the section header table and of the sections' file ranges (sections that take
// no file space excepted). False when the headers cannot be read.
inline bool ElfImageEnd(const ReadAt& read, uint64_t* end) {
  uint8_t ident[64];
  if (!read(0, ident, 16)) return false;
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') return false;
  bool is64 = ident[4] == 2;
  if ((ident[4] != 1 && ident[4] != 2) || ident[5] != 1) return false;  // little-endian only
  size_t ehsize = is64 ? 64 : 52;
  if (!read(0, ident, ehsize)) return false;
  uint64_t phoff, shoff;
  uint16_t phentsize, phnum, shentsize, shnum;
  if (is64) {
    phoff = GetU64(ident + 32);
    shoff = GetU64(ident + 40);
    phentsize = GetU16(ident + 54);
    phnum = GetU16(ident + 56);
    shentsize = GetU16(ident + 58);
    shnum = GetU16(ident + 60);
  } else {
    phoff = GetU32(ident + 28);
    shoff = GetU32(ident + 32);
    phentsize = GetU16(ident + 42);
    phnum = GetU16(ident + 44);
    shentsize = GetU16(ident + 46);
    shnum = GetU16(ident + 48);
  }
  uint64_t last = ehsize;
  auto extend = [&last](uint64_t a, uint64_t b) {
    if (a + b > last) last = a + b;
  };
  if (phnum) {
    size_t need = is64 ? 56 : 32;
    if (phentsize < need) return false;
    extend(phoff, static_cast<uint64_t>(phnum) * phentsize);
    for (uint16_t i = 0; i < phnum; ++i) {
      uint8_t ph[56];
      if (!read(phoff + static_cast<uint64_t>(i) * phentsize, ph, need)) return false;
      if (is64) {
        extend(GetU64(ph + 8), GetU64(ph + 32));
      } else {
        extend(GetU32(ph + 4), GetU32(ph + 16));
      }
    }
  }
  if (shnum) {
    size_t need = is64 ? 64 : 40;
    if (shentsize < need) return false;
    extend(shoff, static_cast<uint64_t>(shnum) * shentsize);
    for (uint16_t i = 0; i < shnum; ++i) {
      uint8_t sh[64];
      if (!read(shoff + static_cast<uint64_t>(i) * shentsize, sh, need)) return false;
      uint32_t type = GetU32(sh + 4);
      if (type == 8) continue;  // no file space
      if (is64) {
        extend(GetU64(sh + 24), GetU64(sh + 32));
      } else {
        extend(GetU32(sh + 16), GetU32(sh + 20));
      }
    }
  }
  *end = last;
  return true;
}

// Where the container of a file begins: behind the MZ load image, behind the ELF image, or at
// offset 0 for a file that is a container of its own. False when the file has none of these.
inline bool FindContainerStart(const ReadAt& read, uint64_t* start) {
  uint8_t head[12];
  if (!read(0, head, 4)) return false;
  if (head[0] == 'M' && head[1] == 'Z') {
    if (!read(0, head, 6)) return false;
    *start = MzImageEnd(head);
    return true;
  }
  if (head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
    return ElfImageEnd(read, start);
  }
  if (read(0, head, 12)) {
    bool same = true;
    for (int i = 0; i < 12; ++i) same = same && head[i] == kFileHeaderMagic[i];
    if (same) {
      *start = 0;
      return true;
    }
  }
  return false;
}

}  // namespace rscfmt
