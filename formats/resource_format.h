// The on-disk layout of the resource container and of the resources inside it: the container
// header and directory, form resources, bitmaps and the raster font. Shared by the build step
// that writes the container and by the library that reads it. Everything is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rscfmt {

// --- Container ---------------------------------------------------------------------------
constexpr size_t kFileHeaderSize = 26;
constexpr size_t kDirEntrySize = 16;
// The first twelve bytes of every container header.
constexpr uint8_t kFileHeaderMagic[12] = {0xFB, 0x52, 0x08, 0x02, 0x78, 0x25,
                                          0x00, 0x00, 0x58, 0x03, 0x52, 0x48};
constexpr size_t kHeaderDirSizeOffset = 12;   // 16 bits: entry count * 16
constexpr size_t kHeaderDirCountOffset = 14;  // 16 bits: entry count

// Directory entry fields.
constexpr size_t kEntryIdOffset = 0;
constexpr size_t kEntryTypeOffset = 2;
constexpr size_t kEntrySizeOffset = 4;
constexpr size_t kEntryAttributesOffset = 6;
constexpr size_t kEntryFileOffsetOffset = 8;  // 32 bits, from the start of the whole file

enum ResourceType : uint16_t {
  kRscTypeFont = 2,
  kRscTypeBitmap = 5,
  kRscTypeForm = 6,
};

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
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace rscfmt
