// cafe-orsa-rscdump: lists the directory of a resource container (in an executable or a
// container file of its own) and, with --png DIR, writes every picture as a PNG file.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/executable_image.h"
#include "formats/png.h"
#include "formats/resource_format.h"
#include "penlib/core/abi.h"
#include "penlib/penlib.h"
#include "penlib/rsc/bitmap.h"
#include "penlib/rsc/resources.h"

namespace {

// The vector the library is installed in while the pictures are read.
constexpr uint8_t kLibraryVector = 0x60;

// Writes the picture as DIR/NAME with the one PNG writer: a new file of its own renamed into
// place, so the name ends up holding the whole picture, never written through a link. False with
// "DIR/NAME: reason".
bool WritePicture(const std::string& dir, const std::string& name, const penlib::Bitmap& bitmap,
                  std::string& error) {
  const std::string path = dir + "/" + name;
  std::string reason;
  if (pictures::WritePng(path, bitmap, reason)) return true;
  error = path + ": " + reason;
  return false;
}

// An unknown type is no error: it shows as "?" beside its number in the listing.
const char* TypeName(uint16_t type) {
  switch (type) {
    case rscfmt::kRscTypeFont:
      return "font";
    case rscfmt::kRscTypeBitmap:
      return "bitmap";
    case rscfmt::kRscTypeForm:
      return "form";
    default:
      return "?";
  }
}

constexpr char kUsage[] =
    "usage: cafe-orsa-rscdump FILE [--png DIR]\n"
    "  Lists the directory of the resource container in FILE (the program, or a container\n"
    "  file of its own). --png DIR also writes every picture as DIR/XXXX.png (by resource\n"
    "  id), making DIR when it is missing.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string file, pngDir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--png" && i + 1 < argc) {
      pngDir = argv[++i];
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The directory itself, read straight from the file.
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "cafe-orsa-rscdump: cannot open '%s': %s\n", file.c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::fseek(f, 0, SEEK_END);
  long fileSize = std::ftell(f);
  rscfmt::ReadAt read = [f, fileSize](uint64_t offset, uint8_t* out, size_t n) {
    if (offset > static_cast<uint64_t>(fileSize) || n > fileSize - offset) return false;
    std::fseek(f, static_cast<long>(offset), SEEK_SET);
    return std::fread(out, 1, n, f) == n;
  };
  uint64_t start = 0;
  rscfmt::RscFileHeader header;
  if (!rscfmt::FindContainerStart(read, &start) ||
      !read(start, reinterpret_cast<uint8_t*>(&header), sizeof header)) {
    std::fprintf(stderr, "cafe-orsa-rscdump: '%s' carries no resource container\n", file.c_str());
    std::fclose(f);
    return 1;
  }
  const size_t count = header.dirCount;
  std::vector<rscfmt::RscDirEntry> dir(count);
  bool dirOk = read(start + sizeof header, reinterpret_cast<uint8_t*>(dir.data()),
                    count * sizeof(rscfmt::RscDirEntry));
  std::fclose(f);
  if (!dirOk) {
    std::fprintf(stderr, "cafe-orsa-rscdump: the directory runs past the end of the file\n");
    return 1;
  }
  std::printf("container at file offset %llu (0x%llX), %zu resources, file %ld bytes\n",
              static_cast<unsigned long long>(start), static_cast<unsigned long long>(start), count,
              fileSize);
  std::printf("entry  id      type        size  attr    file offset\n");
  for (size_t i = 0; i < count; ++i) {
    const rscfmt::RscDirEntry& e = dir[i];
    const uint16_t type = e.type;
    std::printf("%5zu  0x%04X  %u %-7s %6u  0x%04X  0x%05X\n", i, uint16_t{e.id}, type,
                TypeName(type), uint16_t{e.size}, uint16_t{e.attributes}, uint32_t{e.fileOffset});
  }
  if (pngDir.empty()) return 0;

  // The pictures, read and decoded as the library reads them, into a folder made when missing.
  std::error_code ec;
  std::filesystem::create_directories(pngDir, ec);
  if (ec) {
    std::fprintf(stderr, "cafe-orsa-rscdump: cannot create the folder '%s': %s\n", pngDir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // The resource manager works only in an installed library; nothing calls it by its vector.
  penlib::Install(kLibraryVector, penlib::Config{});
  uint16_t status = 0;
  uint16_t ref = penlib::rsc::OpenResourceFile(file.c_str(), &status);
  if (status != 0) {
    std::fprintf(stderr, "cafe-orsa-rscdump: the library refuses the file (status 0x%X)\n", status);
    penlib::Uninstall();
    return 1;
  }
  int result = 0;
  for (const rscfmt::RscDirEntry& e : dir) {
    if (e.type != rscfmt::kRscTypeBitmap) continue;
    const uint16_t id = e.id;
    uint16_t type = 0;
    size_t size = 0;
    const uint8_t* data = penlib::rsc::GetResource(id, &type, &status, &size);
    penlib::Bitmap bitmap;
    std::string error;
    char name[32];
    std::snprintf(name, sizeof name, "%04X.png", id);
    if (!data || !penlib::DecodeBitmap(data, size, bitmap, &error)) {
      std::fprintf(stderr, "cafe-orsa-rscdump: bitmap 0x%04X: %s\n", id,
                   error.empty() ? "cannot be read" : error.c_str());
      result = 1;
    } else if (!WritePicture(pngDir, name, bitmap, error)) {
      std::fprintf(stderr, "cafe-orsa-rscdump: cannot write %s\n", error.c_str());
      result = 1;
    } else {
      std::printf("wrote %s/%s (%d x %d)\n", pngDir.c_str(), name, bitmap.width, bitmap.height);
    }
  }
  penlib::rsc::CloseResourceFile(ref, &status);
  penlib::Uninstall();
  return result;
}
