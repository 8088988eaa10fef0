// Writing the resource container (container.h): the resources in directory order with their
// offsets, and appending it behind an executable's load image, replacing a container that is
// already there. Used by the build's append step and by the tests' damaged copies.
#include "resources/tools/container.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

#include "formats/executable_image.h"
#include "formats/resource_format.h"

namespace rscbuild {
namespace {

// What the directory's words can hold: its 16-bit size in the header, each entry's 16-bit
// resource size and 32-bit file offset.
constexpr size_t kMaxDirectorySize = std::numeric_limits<uint16_t>::max();
constexpr size_t kMaxResourceSize = std::numeric_limits<uint16_t>::max();
constexpr uint64_t kMaxFileOffset = std::numeric_limits<uint32_t>::max();

// Gives the sort rank that fixes the directory order, whatever the numeric values of the types
// are. A type that is neither form nor bitmap lands in the last group.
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

// Sorts its own copy of the resources, so the caller's order is untouched. The result in out
// counts only after a true return: a failure inside the resource loop leaves the header and part
// of the directory there.
bool BuildContainer(std::vector<Resource> resources, uint64_t start, std::vector<uint8_t>& out,
                    std::string* error) {
  using namespace rscfmt;
  std::stable_sort(resources.begin(), resources.end(), [](const Resource& a, const Resource& b) {
    if (TypeRank(a.type) != TypeRank(b.type)) return TypeRank(a.type) < TypeRank(b.type);
    return a.id < b.id;
  });
  // Ids must be unique across all types, not just within one. The sort puts equal ids of different
  // types apart, so every pair is compared and not only neighbours. Writing i + 1 < size keeps an
  // empty list from wrapping below zero.
  for (size_t i = 0; i + 1 < resources.size(); ++i) {
    for (size_t j = i + 1; j < resources.size(); ++j) {
      if (resources[i].id == resources[j].id) {
        if (error) *error = "resource id " + std::to_string(resources[i].id) + " given twice";
        return false;
      }
    }
  }
  const size_t count = resources.size();
  // Checked before the casts to 16 bits below, which would silently drop the high bits. The size
  // covers the entries alone, without the file header.
  if (count * sizeof(RscDirEntry) > kMaxDirectorySize) {
    if (error) *error = "too many resources";
    return false;
  }
  RscFileHeader header{};
  std::copy(std::begin(kFileHeaderMark), std::end(kFileHeaderMark), header.mark);
  header.dirSize = static_cast<uint16_t>(count * sizeof(RscDirEntry));
  header.dirCount = static_cast<uint16_t>(count);
  out.clear();
  AppendRecord(out, header);
  // Collects the resource bytes while the directory goes to out, because the whole directory must
  // precede the first resource.
  std::vector<uint8_t> data;
  for (const Resource& r : resources) {
    if (r.data.size() > kMaxResourceSize) {
      if (error) {
        *error = "resource " + std::to_string(r.id) + " is larger than " +
                 std::to_string(kMaxResourceSize) + " bytes";
      }
      return false;
    }
    // An absolute file offset: everything before the data, plus the data gathered so far. With
    // resources of 10, 20 and 5 bytes, the third lies 30 bytes behind the end of the directory.
    // The sum is 64 bits wide so that the limit can be tested before narrowing.
    uint64_t at = start + sizeof header + count * sizeof(RscDirEntry) + data.size();
    if (at > kMaxFileOffset) {
      if (error) *error = "the container would start beyond 4 GiB";
      return false;
    }
    RscDirEntry e{};
    e.id = r.id;
    e.type = r.type;
    e.size = static_cast<uint16_t>(r.data.size());
    e.attributes = kAttrOther;
    if (r.type == kRscTypeForm) e.attributes = kAttrForm;
    // The special attribute goes by id, not by position: a bitmap with another id keeps kAttrOther
    // even when it comes first in the directory.
    if (r.type == kRscTypeBitmap && r.id == kFirstBitmapId) e.attributes = kAttrFirstBitmap;
    e.fileOffset = static_cast<uint32_t>(at);
    AppendRecord(out, e);
    data.insert(data.end(), r.data.begin(), r.data.end());
  }
  out.insert(out.end(), data.begin(), data.end());
  return true;
}

// Edits the entries in place, so a failure part way leaves the earlier ones already moved.
// AppendContainer works on its own copy and drops it in that case.
bool RelocateContainer(std::vector<uint8_t>& c, int64_t delta, std::string* error) {
  using namespace rscfmt;
  const RscFileHeader* h = Record<RscFileHeader>(c, 0);
  if (!h || !std::equal(std::begin(kFileHeaderMark), std::end(kFileHeaderMark), h->mark)) {
    if (error) *error = "not a resource container";
    return false;
  }
  const size_t count = h->dirCount;
  // Bounds the whole directory once, which is why the loop can use each entry without a null test.
  if (sizeof(RscFileHeader) + count * sizeof(RscDirEntry) > c.size()) {
    if (error) *error = "the directory runs past the end of the container";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    RscDirEntry* e = EditRecord<RscDirEntry>(c, sizeof(RscFileHeader) + i * sizeof(RscDirEntry));
    // The stored offset is widened as unsigned first, so 0x90000000 stays positive before a
    // possibly negative delta is added.
    int64_t v = static_cast<int64_t>(static_cast<uint32_t>(e->fileOffset)) + delta;
    if (v < 0 || static_cast<uint64_t>(v) > kMaxFileOffset) {
      if (error) *error = "an offset does not fit in 32 bits";
      return false;
    }
    e->fileOffset = static_cast<uint32_t>(v);
  }
  return true;
}

// The order matters: the image end is found and the offsets are moved before the file is cut, so
// an error in either step leaves the executable as it was.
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
    // Compares by subtraction because offset + n could wrap around.
    if (offset > fileSize || n > fileSize - offset) return false;
    // A read that failed earlier leaves the stream's error state set, and later seeks would fail
    // too.
    f.clear();
    f.seekg(static_cast<std::streamoff>(offset));
    f.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<bool>(f);
  };
  uint64_t start = 0;
  // An image end beyond the file must be refused, since truncate would then lengthen the file with
  // zeros.
  if (!rscfmt::ImageEnd(read, &start) || start > fileSize) {
    if (error) *error = executable + ": no executable image found";
    return false;
  }
  f.close();
  // For a container built for 0 and an image that ends at 50000, each offset grows by 50000.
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
  // Closing flushes the buffer, so the test after it also sees errors from the last write.
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + executable;
    return false;
  }
  return true;
}

}  // namespace rscbuild
