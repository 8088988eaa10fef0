// Finding where an executable's load image ends and the resource container begins
// (executable_image.h): MZ and ELF headers read through a caller's reader, so the library, the
// append step and the resource dump share one parser of untrusted headers.
#include "formats/executable_image.h"

#include <cstring>

namespace rscfmt {
namespace {

// The parts of the ELF object file format (the System V application binary interface) that
// bound an image in its file: the identification bytes, then the header fields that place the
// program header and section header tables, for 32-bit and 64-bit files.
constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr size_t kElfIdentSize = 16;
constexpr size_t kElfClassAt = 4;  // 1: 32-bit, 2: 64-bit
constexpr uint8_t kElfClass32 = 1, kElfClass64 = 2;
constexpr size_t kElfDataAt = 5;  // 1: little-endian
constexpr uint8_t kElfLittleEndian = 1;
constexpr uint32_t kSectionNoBits = 8;  // SHT_NOBITS: a section that takes no file space
constexpr uint8_t kMzMark[2] = {'M', 'Z'};

// Where the fields lie in a 32-bit or a 64-bit file.
struct ElfLayout {
  size_t headerSize;
  size_t phoff, shoff, phentsize, phnum, shentsize, shnum;  // in the file header
  size_t phSize, phOffset, phFileSize;                      // in a program header
  size_t shSize, shType, shOffset, shFileSize;              // in a section header
  bool wide;                                                // offsets and sizes of 64 bits
};
constexpr ElfLayout kElf32 = {52, 28, 32, 42, 44, 46, 48, 32, 4, 16, 40, 4, 16, 20, false};
constexpr ElfLayout kElf64 = {64, 32, 40, 54, 56, 58, 60, 56, 8, 32, 64, 4, 24, 32, true};
constexpr size_t kElfLargestHeader = 64;

uint64_t Address(const ElfLayout& l, const uint8_t* p) {
  return l.wide ? GetU64(p) : GetU32(p);
}

}  // namespace

uint64_t MzImageEnd(const MzHeader& mz) {
  const uint16_t lastPage = mz.lastPageBytes;
  const uint16_t pages = mz.pages;
  if (lastPage == 0) return static_cast<uint64_t>(pages) * kMzPageSize;
  if (pages == 0) return 0;
  return static_cast<uint64_t>(pages - 1) * kMzPageSize + lastPage;
}

bool ElfImageEnd(const ReadAt& read, uint64_t* end) {
  uint8_t header[kElfLargestHeader];
  if (!read(0, header, kElfIdentSize)) return false;
  if (std::memcmp(header, kElfMagic, sizeof kElfMagic) != 0) return false;
  const uint8_t elfClass = header[kElfClassAt];
  if ((elfClass != kElfClass32 && elfClass != kElfClass64) ||
      header[kElfDataAt] != kElfLittleEndian) {
    return false;
  }
  const ElfLayout& l = elfClass == kElfClass64 ? kElf64 : kElf32;
  if (!read(0, header, l.headerSize)) return false;
  const uint64_t phoff = Address(l, header + l.phoff);
  const uint64_t shoff = Address(l, header + l.shoff);
  const uint16_t phentsize = GetU16(header + l.phentsize);
  const uint16_t phnum = GetU16(header + l.phnum);
  const uint16_t shentsize = GetU16(header + l.shentsize);
  const uint16_t shnum = GetU16(header + l.shnum);
  uint64_t last = l.headerSize;
  auto extend = [&last](uint64_t a, uint64_t b) {
    if (a + b > last) last = a + b;
  };
  if (phnum) {
    if (phentsize < l.phSize) return false;
    extend(phoff, static_cast<uint64_t>(phnum) * phentsize);
    for (uint16_t i = 0; i < phnum; ++i) {
      uint8_t ph[kElfLargestHeader];
      if (!read(phoff + static_cast<uint64_t>(i) * phentsize, ph, l.phSize)) return false;
      extend(Address(l, ph + l.phOffset), Address(l, ph + l.phFileSize));
    }
  }
  if (shnum) {
    if (shentsize < l.shSize) return false;
    extend(shoff, static_cast<uint64_t>(shnum) * shentsize);
    for (uint16_t i = 0; i < shnum; ++i) {
      uint8_t sh[kElfLargestHeader];
      if (!read(shoff + static_cast<uint64_t>(i) * shentsize, sh, l.shSize)) return false;
      if (GetU32(sh + l.shType) == kSectionNoBits) continue;
      extend(Address(l, sh + l.shOffset), Address(l, sh + l.shFileSize));
    }
  }
  *end = last;
  return true;
}

bool ImageEnd(const ReadAt& read, uint64_t* end) {
  uint8_t head[sizeof kElfMagic];
  if (!read(0, head, sizeof head)) return false;
  if (std::memcmp(head, kMzMark, sizeof kMzMark) == 0) {
    MzHeader mz;
    if (!read(0, reinterpret_cast<uint8_t*>(&mz), sizeof mz)) return false;
    *end = MzImageEnd(mz);
    return true;
  }
  return std::memcmp(head, kElfMagic, sizeof kElfMagic) == 0 && ElfImageEnd(read, end);
}

bool FindContainerStart(const ReadAt& read, uint64_t* start) {
  if (ImageEnd(read, start)) return true;
  // The container's mark begins with neither image's, so a damaged image is no container.
  uint8_t head[sizeof kFileHeaderMark];
  if (read(0, head, sizeof head) && std::memcmp(head, kFileHeaderMark, sizeof head) == 0) {
    *start = 0;
    return true;
  }
  return false;
}

}  // namespace rscfmt
