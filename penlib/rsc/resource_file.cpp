// Resource files: locating the container, reading its directory, copying resources out.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "formats/executable_image.h"
#include "formats/resource_format.h"
#include "penlib/core/library.h"
#include "penlib/rsc/resources.h"

namespace penlib::rsc {

struct DirEntry {
  uint16_t id = 0;
  uint16_t type = 0;
  uint16_t size = 0;
  uint32_t offset = 0;  // from the start of the file
};

struct OpenFile {
  uint16_t ref = 0;
  std::FILE* file = nullptr;
  uint64_t fileSize = 0;
  std::vector<DirEntry> entries;
};

namespace {

// A resource copy handed out by GetResource, and the resource's real size (an empty resource's
// copy holds one byte so that it has an address of its own).
struct Copy {
  std::vector<uint8_t> bytes;
  size_t size = 0;
};

// The resource manager's part of the library state. Dropping it closes the files.
struct Files {
  std::list<OpenFile> open;  // in opening order; the last is the one "opened last"
  std::list<Copy> copies;
  // The pictures decoded from each open file (by file reference and bitmap id), while anyone
  // holds them.
  std::map<std::pair<uint16_t, uint16_t>, std::weak_ptr<const Bitmap>> pictures;
  uint16_t next = 1;
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  ~Files() {
    for (OpenFile& f : open) std::fclose(f.file);
  }
};

Files& State() {
  return Library().Part<Files>();
}

// The bytes of every decoded picture alive, whichever library state read it: a picture can
// outlive the state (a form kept past the library's close).
size_t heldPictureBytes = 0;

// The pictures decoded for the whole process before any library state needs them
// (PreparePictures), by the bytes of their resources.
std::map<std::vector<uint8_t>, std::shared_ptr<const Bitmap>>& PreparedPictures() {
  static auto* prepared = new std::map<std::vector<uint8_t>, std::shared_ptr<const Bitmap>>;
  return *prepared;
}

// A bitmap resource decoded and held, counted against the budget while it lives; null when it
// is not a bitmap that decodes within what is left of the budget.
std::shared_ptr<const Bitmap> Decode(const std::vector<uint8_t>& bytes, uint16_t type) {
  Bitmap decoded;
  const size_t room = kPictureBudgetBytes - std::min(heldPictureBytes, kPictureBudgetBytes);
  if (type != rscfmt::kRscTypeBitmap ||
      !DecodeBitmap(bytes.data(), bytes.size(), decoded, nullptr, room, false)) {
    return nullptr;
  }
  // Counted in pixels, as the budget is, whatever they are held in.
  const size_t held = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
  heldPictureBytes += held;
  return std::shared_ptr<const Bitmap>(new Bitmap(std::move(decoded)), [held](const Bitmap* b) {
    heldPictureBytes -= held;
    delete b;
  });
}

bool ReadAt(std::FILE* f, uint64_t fileSize, uint64_t offset, uint8_t* out, size_t n) {
  if (offset > fileSize || n > fileSize - offset) return false;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, f) == n;
}

}  // namespace

OpenFile* LastOpenFile() {
  Files& s = State();
  return s.open.empty() ? nullptr : &s.open.back();
}

// Reads one resource of the file opened last into out.
bool ReadResource(uint16_t id, std::vector<uint8_t>& out, uint16_t* type, uint16_t* status) {
  OpenFile* f = LastOpenFile();
  if (!f) {
    SetStatus(status, kErrNoFileOpen);
    return false;
  }
  for (const DirEntry& e : f->entries) {
    if (e.id != id) continue;
    out.resize(e.size);
    if (!ReadAt(f->file, f->fileSize, e.offset, out.data(), e.size)) {
      SetStatus(status, kErrDamaged);
      return false;
    }
    if (type) *type = e.type;
    SetStatus(status, kOk);
    return true;
  }
  SetStatus(status, kErrNoResource);
  return false;
}

std::shared_ptr<const Bitmap> ReadPicture(uint16_t id, uint16_t* status) {
  OpenFile* f = LastOpenFile();
  if (!f) {
    SetStatus(status, kErrNoFileOpen);
    return nullptr;
  }
  std::weak_ptr<const Bitmap>& cached = State().pictures[{f->ref, id}];
  if (std::shared_ptr<const Bitmap> shared = cached.lock()) {
    SetStatus(status, kOk);
    return shared;
  }
  std::vector<uint8_t> bytes;
  uint16_t type = 0;
  if (!ReadResource(id, bytes, &type, status)) return nullptr;
  // A picture of the same bytes decoded beforehand is taken as it is.
  const auto& prepared = PreparedPictures();
  auto found = type == rscfmt::kRscTypeBitmap ? prepared.find(bytes) : prepared.end();
  std::shared_ptr<const Bitmap> shared =
      found != prepared.end() ? found->second : Decode(bytes, type);
  if (!shared) {
    SetStatus(status, kErrDamaged);
    return nullptr;
  }
  cached = shared;
  SetStatus(status, kOk);
  return shared;
}

size_t HeldPictureBytes() {
  return heldPictureBytes;
}

namespace {

// The directory of the container in the open file `fp`, into `f`'s entries; false with the
// status that refuses the file.
bool ReadDirectory(std::FILE* fp, OpenFile& f, uint16_t& why) {
  using namespace rscfmt;
  f.fileSize = 0;
  if (std::fseek(fp, 0, SEEK_END) == 0) {
    long n = std::ftell(fp);
    f.fileSize = n > 0 ? static_cast<uint64_t>(n) : 0;
  }
  const uint64_t fileSize = f.fileSize;
  rscfmt::ReadAt read = [fp, fileSize](uint64_t offset, uint8_t* out, size_t n) {
    return penlib::rsc::ReadAt(fp, fileSize, offset, out, n);
  };
  uint64_t start = 0;
  RscFileHeader header;
  if (!FindContainerStart(read, &start) ||
      !read(start, reinterpret_cast<uint8_t*>(&header), sizeof header) ||
      std::memcmp(header.mark, kFileHeaderMark, sizeof kFileHeaderMark) != 0) {
    why = kErrNotContainer;
    return false;
  }
  why = kErrDamaged;
  const size_t count = header.dirCount;
  if (header.dirSize != count * sizeof(RscDirEntry)) return false;
  std::vector<uint8_t> dir(count * sizeof(RscDirEntry));
  if (!read(start + sizeof header, dir.data(), dir.size())) return false;
  const uint64_t dataStart = start + sizeof header + dir.size();
  for (size_t i = 0; i < count; ++i) {
    const RscDirEntry* p = Record<RscDirEntry>(dir, i * sizeof(RscDirEntry));
    DirEntry e;
    e.id = p->id;
    e.type = p->type;
    e.size = p->size;
    e.offset = p->fileOffset;
    // Every resource lies behind the directory and inside the file.
    if (e.offset < dataStart || e.offset > fileSize || e.size > fileSize - e.offset) return false;
    f.entries.push_back(e);
  }
  return true;
}

}  // namespace

uint16_t OpenResourceFile(const char* path, uint16_t* status) {
  std::FILE* fp = path ? std::fopen(path, "rb") : nullptr;
  if (!fp) {
    SetStatus(status, kErrFileNotFound);
    return 0;
  }
  OpenFile f;
  uint16_t why = 0;
  if (!ReadDirectory(fp, f, why)) {
    std::fclose(fp);
    SetStatus(status, why);
    return 0;
  }
  Files& s = State();
  // 0 is the failed open and kNotFound no handle: neither is ever given out.
  auto taken = [&s](uint16_t ref) {
    if (ref == 0 || ref == kNotFound) return true;
    for (const OpenFile& o : s.open) {
      if (o.ref == ref) return true;
    }
    return false;
  };
  do {
    f.ref = s.next++;
  } while (taken(f.ref));
  f.file = fp;
  s.open.push_back(std::move(f));
  SetStatus(status, kOk);
  return s.open.back().ref;
}

bool PreparePictures(const char* path) {
  std::FILE* fp = path ? std::fopen(path, "rb") : nullptr;
  if (!fp) return false;
  OpenFile f;
  uint16_t why = 0;
  const bool read = ReadDirectory(fp, f, why);
  auto& prepared = PreparedPictures();
  std::vector<uint8_t> bytes;
  for (const DirEntry& e : read ? f.entries : std::vector<DirEntry>{}) {
    if (e.type != rscfmt::kRscTypeBitmap) continue;
    bytes.resize(e.size);
    if (!ReadAt(fp, f.fileSize, e.offset, bytes.data(), bytes.size())) continue;
    if (prepared.count(bytes)) continue;
    // A damaged picture, or one past the budget, is left to the reader, which refuses it.
    if (std::shared_ptr<const Bitmap> picture = Decode(bytes, e.type)) prepared[bytes] = picture;
  }
  std::fclose(fp);
  return read;
}

void CloseResourceFile(uint16_t file, uint16_t* status) {
  Files& s = State();
  for (auto it = s.open.begin(); it != s.open.end(); ++it) {
    if (it->ref == file) {
      std::fclose(it->file);
      std::erase_if(s.pictures, [file](const auto& p) { return p.first.first == file; });
      s.open.erase(it);
      SetStatus(status, kOk);
      return;
    }
  }
  SetStatus(status, kErrBadHandle);
}

const uint8_t* GetResource(uint16_t id, uint16_t* type, uint16_t* status, size_t* size) {
  std::vector<uint8_t> bytes;
  uint16_t t = 0;
  if (!ReadResource(id, bytes, &t, status)) return nullptr;
  if (type) *type = t;
  if (size) *size = bytes.size();
  Copy copy;
  copy.size = bytes.size();
  copy.bytes = std::move(bytes);
  // An empty resource still gets an address of its own.
  if (copy.bytes.empty()) copy.bytes.push_back(0);
  Files& s = State();
  s.copies.push_back(std::move(copy));
  return s.copies.back().bytes.data();
}

bool ResourceCopyExtent(const void* p, size_t* size) {
  const auto* at = static_cast<const uint8_t*>(p);
  std::less<const uint8_t*> before;
  for (const Copy& c : State().copies) {
    const uint8_t* begin = c.bytes.data();
    if (before(at, begin) || !before(at, begin + c.bytes.size())) continue;
    const size_t into = static_cast<size_t>(at - begin);
    *size = into < c.size ? c.size - into : 0;
    return true;
  }
  return false;
}

void CloseAll() {
  Library().DropPart<Files>();
}

}  // namespace penlib::rsc
