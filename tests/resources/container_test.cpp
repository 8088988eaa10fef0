// The container: its directory as built, where a reader finds it (MZ, ELF, offset 0) and the
// append step.
#include "resources/tools/container.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <span>

#include "formats/executable_image.h"
#include "formats/resource_format.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/forms.h"
#include "penlib/ui/windows.h"
#include "tests/resources/helpers.h"

namespace {

using namespace rscfmt;

struct Expected {
  uint16_t id, type, size, attributes;
};

// Forms by id with their exact sizes, bitmaps by id, then the font.
const Expected kDirectory[] = {
    {0x800B, 6, 1267, 0},   {0x8011, 6, 1256, 0},      {0x8017, 6, 1277, 0},
    {0x801D, 6, 419, 0},    {0x8022, 6, 457, 0},       {0x8027, 6, 629, 0},
    {0x802C, 6, 401, 0},    {0x802E, 6, 1693, 0},      {0x8040, 6, 788, 0},
    {0x8042, 6, 857, 0},    {0x804A, 6, 1085, 0},      {0x804C, 6, 296, 0},
    {0x8000, 5, 0, 0x0102}, {0x8001, 5, 0, 0x0103},    {0x8002, 5, 0, 0x0103},
    {0x8003, 5, 0, 0x0103}, {0x8004, 5, 0, 0x0103},    {0x8005, 5, 0, 0x0103},
    {0x8006, 5, 0, 0x0103}, {0x8007, 5, 0, 0x0103},    {0x8008, 5, 0, 0x0103},
    {0x8009, 5, 0, 0x0103}, {0x800A, 2, 2834, 0x0103},
};

// Checks header and directory of the container that starts at start in file.
void CheckDirectory(const std::vector<uint8_t>& file, size_t start) {
  const std::span<const uint8_t> c = std::span<const uint8_t>(file).subspan(start);
  const RscFileHeader* h = Record<RscFileHeader>(c, 0);
  ASSERT_NE(h, nullptr);
  ASSERT_GE(c.size(), sizeof *h + 23 * sizeof(RscDirEntry));
  EXPECT_TRUE(std::equal(std::begin(kFileHeaderMark), std::end(kFileHeaderMark), h->mark));
  EXPECT_EQ(h->dirSize, 368);
  EXPECT_EQ(h->dirCount, 23);
  for (uint8_t b : h->reserved) EXPECT_EQ(b, 0);
  size_t next = start + 394;
  for (size_t i = 0; i < 23; ++i) {
    const RscDirEntry& e = *Record<RscDirEntry>(c, sizeof *h + i * sizeof(RscDirEntry));
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(e.id, kDirectory[i].id);
    EXPECT_EQ(e.type, kDirectory[i].type);
    if (kDirectory[i].size) {
      EXPECT_EQ(e.size, kDirectory[i].size);
    }
    EXPECT_EQ(e.attributes, kDirectory[i].attributes);
    EXPECT_EQ(e.fileOffset, next);  // absolute, without gaps
    for (uint8_t b : e.reserved) EXPECT_EQ(b, 0);
    next += e.size;
  }
  EXPECT_EQ(next, file.size());  // the last resource ends the file
}

TEST(Container, BuiltContainerHasTheDirectoryInOrder) {
  CheckDirectory(rsctest::ReadBytes(ORSA_CONTAINER), 0);
}

TEST(Container, ProgramCarriesTheContainerBehindItsElfImage) {
  std::vector<uint8_t> exe = rsctest::ReadBytes(ORSA_PROGRAM);
  ReadAt read = [&exe](uint64_t at, uint8_t* out, size_t n) {
    if (at > exe.size() || n > exe.size() - at) return false;
    std::copy(exe.begin() + at, exe.begin() + at + n, out);
    return true;
  };
  uint64_t start = 0;
  ASSERT_TRUE(FindContainerStart(read, &start));
  CheckDirectory(exe, start);
}

TEST(Container, ReaderFindsResourcesInItsOwnExecutable) {
  rsctest::InstalledLibrary library;
  uint16_t status = 1;
  uint16_t file = penlib::rsc::OpenResourceFile("/proc/self/exe", &status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(file, 0);
  uint16_t type = 0;
  size_t size = 0;
  const uint8_t* font = penlib::rsc::GetResource(0x800A, &type, &status, &size);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(type, kRscTypeFont);  // the last entry, found by id alone
  EXPECT_EQ(size, 2834u);
  penlib::rsc::CloseResourceFile(file, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(GetU16(font), 0x0200);  // still valid after the close
  // Object ids inside forms are no resources.
  file = penlib::rsc::OpenResourceFile("/proc/self/exe", &status);
  for (uint16_t id : {0x800C, 1000}) {
    EXPECT_EQ(penlib::rsc::GetResource(id, &type, &status), nullptr);
    EXPECT_EQ(status, penlib::kErrNoResource);
  }
  penlib::rsc::CloseResourceFile(file, &status);
  penlib::rsc::CloseAll();
}

// An MZ executable with the container right behind its declared load image.
std::vector<uint8_t> MzFile(uint16_t lastPage, uint16_t pages, size_t start) {
  std::vector<rscbuild::Resource> rs = {{0x8001, kRscTypeForm, {1, 2, 3}},
                                        {0x8002, kRscTypeFont, {4, 5}}};
  std::vector<uint8_t> container;
  EXPECT_TRUE(rscbuild::BuildContainer(rs, start, container, nullptr));
  std::vector<uint8_t> file(start, 0xCC);
  file[0] = 'M';
  file[1] = 'Z';
  PutU16(file.data() + 2, lastPage);
  PutU16(file.data() + 4, pages);
  file.insert(file.end(), container.begin(), container.end());
  return file;
}

TEST(Container, MzRuleFindsTheContainer) {
  rsctest::InstalledLibrary library;
  struct Case {
    uint16_t lastPage, pages;
    size_t start;
  } cases[] = {{310, 85, 43318}, {0, 85, 85 * 512}, {256, 2, 768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::string path = rsctest::TempPath("mz.exe");
    rsctest::WriteBytes(path, MzFile(c.lastPage, c.pages, c.start));
    uint16_t status = 1, type = 0;
    size_t size = 0;
    uint16_t file = penlib::rsc::OpenResourceFile(path.c_str(), &status);
    ASSERT_EQ(status, 0);
    const uint8_t* r = penlib::rsc::GetResource(0x8002, &type, &status, &size);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(r[0], 4);
    penlib::rsc::CloseResourceFile(file, &status);
  }
  // Offsets built for another start land outside the container: refused.
  std::vector<uint8_t> shifted = MzFile(310, 85, 43318);
  PutU16(shifted.data() + 2, 311);
  std::string path = rsctest::TempPath("mz-shifted.exe");
  rsctest::WriteBytes(path, shifted);
  uint16_t status = 0;
  EXPECT_EQ(penlib::rsc::OpenResourceFile(path.c_str(), &status), 0);
  EXPECT_NE(status, 0);
  penlib::rsc::CloseAll();
}

// A 32-bit ELF file: one program header whose file range ends at 200, a section header table
// at 300 with a section that takes no file space (ignored) and one that ends at 420.
TEST(Container, ElfRuleForA32BitImage) {
  std::vector<uint8_t> elf(600, 0);
  const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
  std::copy(std::begin(ident), std::end(ident), elf.begin());
  PutU32(&elf[28], 52);   // program headers
  PutU32(&elf[32], 300);  // section headers
  PutU16(&elf[42], 32);
  PutU16(&elf[44], 1);
  PutU16(&elf[46], 40);
  PutU16(&elf[48], 2);
  PutU32(&elf[52 + 4], 0);  // the program header: offset 0, 200 bytes
  PutU32(&elf[52 + 16], 200);
  PutU32(&elf[300 + 4], 8);  // no file space, however large
  PutU32(&elf[300 + 16], 100);
  PutU32(&elf[300 + 20], 5000);
  PutU32(&elf[340 + 4], 1);
  PutU32(&elf[340 + 16], 400);
  PutU32(&elf[340 + 20], 20);
  ReadAt read = [&elf](uint64_t at, uint8_t* out, size_t n) {
    if (at > elf.size() || n > elf.size() - at) return false;
    std::copy(elf.begin() + at, elf.begin() + at + n, out);
    return true;
  };
  uint64_t end = 0;
  ASSERT_TRUE(ElfImageEnd(read, &end));
  EXPECT_EQ(end, 420u);
  elf[5] = 2;  // big-endian: not read
  EXPECT_FALSE(ElfImageEnd(read, &end));
}

TEST(Container, AppendStepReplacesAnEarlierContainer) {
  std::string exe = rsctest::TempPath("copy.elf");
  std::filesystem::copy_file(ORSA_PROGRAM, exe, std::filesystem::copy_options::overwrite_existing);
  std::vector<uint8_t> before = rsctest::ReadBytes(exe);
  std::vector<uint8_t> container = rsctest::ReadBytes(ORSA_CONTAINER);
  std::string error;
  ASSERT_TRUE(rscbuild::AppendContainer(exe, container, 0, &error)) << error;
  std::vector<uint8_t> once = rsctest::ReadBytes(exe);
  ASSERT_TRUE(rscbuild::AppendContainer(exe, container, 0, &error)) << error;
  std::vector<uint8_t> twice = rsctest::ReadBytes(exe);
  EXPECT_EQ(once, twice);
  EXPECT_EQ(once, before);  // the program was built with the same container behind it
  CheckDirectory(twice, twice.size() - container.size());
}

TEST(Container, UnknownFilesAreRefused) {
  rsctest::InstalledLibrary library;
  uint16_t status = 0;
  EXPECT_EQ(penlib::rsc::OpenResourceFile("/nonexistent/file", &status), 0);
  EXPECT_EQ(status, penlib::kErrFileNotFound);
  std::string path = rsctest::TempPath("plain.txt");
  rsctest::WriteBytes(path, {'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(penlib::rsc::OpenResourceFile(path.c_str(), &status), 0);
  EXPECT_EQ(status, penlib::kErrNotContainer);
  penlib::rsc::CloseResourceFile(77, &status);
  EXPECT_EQ(status, penlib::kErrBadHandle);
  // No file open: nothing to read from.
  uint16_t type;
  EXPECT_EQ(penlib::rsc::GetResource(0x800A, &type, &status), nullptr);
  EXPECT_EQ(status, penlib::kErrNoFileOpen);
  EXPECT_EQ(penlib::InitForm(0x800B, &status), penlib::kNotFound);
  EXPECT_EQ(status, penlib::kErrNoFileOpen);
}

}  // namespace
