#include "resources/tools/container.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "formats/resource_format.h"

namespace rscbuild {
namespace {

int TypeRank(uint16_t type) {
  switch (type) {
    case rscfmt::kRscTypeForm:
      return 0;
    case rscfmt::kRscTypeBitmap:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

bool BuildContainer(std::vector<Resource> resources, uint64_t start, std::vector<uint8_t>& out,
                    std::string* error) {
  using namespace rscfmt;
  std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    if (TypeRank(a.type) != TypeRank(b.type)) return TypeRank(a.type) < TypeRank(b.type);
    return a.id < b.id;
  });
  for (size_t i = 0; i + 1 < resources.size(); ++i) {
    for (size_t j = i + 1; j < resources.size(); ++j) {
      if (resources[i].id == resources[j].id) {
        if (error) *error = "resource id " + std::to_string(resources[i].id) + " given twice";
        return false;
      }
    }
  }
  const size_t count = resources.size();
  if (count * kDirEntrySize > 0xFFFF) {
    if (error) *error = "too many resources";
    return false;
  }
  out.assign(kFileHeaderSize + count * kDirEntrySize, 0);
  std::copy(std::begin(kFileHeaderMagic), std::end(kFileHeaderMagic), out.begin());
  PutU16(out.data() + kHeaderDirSizeOffset, static_cast<uint16_t>(count * kDirEntrySize));
  PutU16(out.data() + kHeaderDirCountOffset, static_cast<uint16_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const Resource& r = resources[i];
    if (r.data.size() > 0xFFFF) {
      if (error) *error = "resource " + std::to_string(r.id) + " is larger than 65535 bytes";
      return false;
    }
    uint64_t at = start + out.size();
    if (at > 0xFFFFFFFFu) {
      if (error) *error = "the container would start beyond 4 GiB";
      return false;
    }
    uint16_t attributes = kAttrOther;
    if (r.type == kRscTypeForm) attributes = kAttrForm;
    if (r.type == kRscTypeBitmap && r.id == 0x8000) attributes = kAttrFirstBitmap;
    uint8_t* e = out.data() + kFileHeaderSize + i * kDirEntrySize;
    PutU16(e + kEntryIdOffset, r.id);
    PutU16(e + kEntryTypeOffset, r.type);
    PutU16(e + kEntrySizeOffset, static_cast<uint16_t>(r.data.size()));
    PutU16(e + kEntryAttributesOffset, attributes);
    PutU32(e + kEntryFileOffsetOffset, static_cast<uint32_t>(at));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  return true;
}

bool RelocateContainer(std::vector<uint8_t>& c, int64_t delta, std::string* error) {
  using namespace rscfmt;
  if (c.size() < kFileHeaderSize ||
      !std::equal(std::begin(kFileHeaderMagic), std::end(kFileHeaderMagic), c.begin())) {
    if (error) *error = "not a resource container";
    return false;
  }
  size_t count = GetU16(c.data() + kHeaderDirCountOffset);
  if (kFileHeaderSize + count * kDirEntrySize > c.size()) {
    if (error) *error = "the directory runs past the end of the container";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    uint8_t* e = c.data() + kFileHeaderSize + i * kDirEntrySize + kEntryFileOffsetOffset;
    int64_t v = static_cast<int64_t>(GetU32(e)) + delta;
    if (v < 0 || v > 0xFFFFFFFFll) {
      if (error) *error = "an offset does not fit in 32 bits";
      return false;
    }
    PutU32(e, static_cast<uint32_t>(v));
  }
  return true;
}

bool AppendContainer(const std::string& executable, std::vector<uint8_t> container,
                     uint64_t containerBuiltFor, std::string* error) {
  std::fstream f(executable, std::ios::in | std::ios::out | std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + executable;
    return false;
  }
  f.seekg(0, std::ios::end);
  const uint64_t fileSize = static_cast<uint64_t>(f.tellg());
  rscfmt::ReadAt read = [&f, fileSize](uint64_t offset, uint8_t* out, size_t n) {
    if (offset > fileSize || n > fileSize - offset) return false;
    f.clear();
    f.seekg(static_cast<std::streamoff>(offset));
    f.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<bool>(f);
  };
  uint8_t head[4] = {};
  uint64_t start = 0;
  if (!read(0, head, 4) || head[0] != 0x7F || head[1] != 'E' ||
      !rscfmt::ElfImageEnd(read, &start) || start > fileSize) {
    // Only the MZ rule would place it otherwise; this build links ELF executables.
    bool mz = head[0] == 'M' && head[1] == 'Z';
    uint8_t mzHead[6];
    if (!mz || !read(0, mzHead, 6) || (start = rscfmt::MzImageEnd(mzHead)) > fileSize) {
      if (error) *error = executable + ": no executable image found";
      return false;
    }
  }
  f.close();
  if (!RelocateContainer(container,
                         static_cast<int64_t>(start) - static_cast<int64_t>(containerBuiltFor),
                         error)) {
    return false;
  }
  if (::truncate(executable.c_str(), static_cast<off_t>(start)) != 0) {
    if (error) *error = "cannot cut " + executable + " back to its image";
    return false;
  }
  std::ofstream out(executable, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(container.data()),
            static_cast<std::streamsize>(container.size()));
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + executable;
    return false;
  }
  return true;
}

}  // namespace rscbuild
