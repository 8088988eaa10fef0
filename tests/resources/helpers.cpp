// What the resource tests share: reading and writing files, temporary paths, and the built
// container's resources and forms.
#include "tests/resources/helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formats/resource_format.h"
#include "penlib/penlib.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/forms.h"
#include "penlib/ui/windows.h"
#include "tests/support/files.h"

namespace rsctest {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  return testing_support::ReadWholeFile(path);
}

std::string ReadText(const std::string& path) {
  return testing_support::ReadWholeFile<std::string>(path);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps line-end bytes from being translated on hosts that do so, and trunc replaces
  // an existing file of that name.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::string TempPath(const std::string& name) {
  // The process id in the folder name keeps test programs that run at the same time apart. Within
  // one process the same name gives the same path.
  auto dir = std::filesystem::temp_directory_path() / ("orsa-rsc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::vector<uint8_t> BuiltResource(uint16_t id) {
  using namespace rscfmt;
  std::vector<uint8_t> c = ReadBytes(ORSA_CONTAINER);
  const RscFileHeader* h = Record<RscFileHeader>(c, 0);
  if (!h) return {};
  for (size_t i = 0; i < h->dirCount; ++i) {
    // The directory follows the header directly, so entry i starts at the header size plus i
    // entries. Record gives null for an entry that would reach past the file's end.
    const RscDirEntry* e = Record<RscDirEntry>(c, sizeof *h + i * sizeof(RscDirEntry));
    if (!e || e->id != id) continue;
    const size_t at = e->fileOffset, size = e->size;
    return std::vector<uint8_t>(c.begin() + at, c.begin() + at + size);
  }
  return {};
}

penlib::Form* LoadBuiltForm(uint16_t id, uint16_t* handle) {
  // The status starts as a failure, so the 0 expected below must come from the library.
  uint16_t status = 1;
  uint16_t file = penlib::rsc::OpenResourceFile(ORSA_CONTAINER, &status);
  EXPECT_EQ(status, 0);
  uint16_t form = penlib::InitForm(id, &status);
  EXPECT_EQ(status, 0) << "form " << id;
  // The file can be closed here because the form stays registered without it.
  penlib::rsc::CloseResourceFile(file, &status);
  // The handle is optional; callers that need just the form leave it out.
  if (handle) *handle = form;
  return penlib::FindForm(form);
}

InstalledLibrary::InstalledLibrary() {
  penlib::Install(0x60, penlib::Config{});
}

InstalledLibrary::~InstalledLibrary() {
  penlib::Uninstall();
}

}  // namespace rsctest
