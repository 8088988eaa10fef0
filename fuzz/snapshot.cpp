// Snapshots into a folder that already holds anything: plain files, folders, links to files
// and folders outside it and links leading nowhere, under the names snapshots take. The bytes
// say what the folder holds, then which snapshots are written (named ones, and F12's numbered
// ones). Whatever is there, nothing outside the folder is written or created, a snapshot is
// either written whole under its name (a plain file) or refused with its reason and the name
// left as it was, and no temporary file is left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/desktop/snapshots.h"

namespace {

namespace fs = std::filesystem;

const char* const kNames[] = {"a", "b", "snapshot-001", "snapshot-002", "snapshot-003"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a name shows: its kind as lstat sees it, and a plain file's bytes.
std::string Shown(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "none";
  if (S_ISLNK(st.st_mode)) return "link " + fs::read_symlink(path).string();
  if (S_ISDIR(st.st_mode)) return "folder";
  return "file " + Read(path);
}

// Every entry under `dir`, with what it shows.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    out.push_back(e.path().string() + ": " + Shown(e.path()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path base =
      fs::temp_directory_path() / ("orsa-fuzz-snapshot-" + std::to_string(getpid()));
  const fs::path shots = base / "shots", outside = base / "outside";
  fs::remove_all(base);
  fs::create_directories(shots);
  fs::create_directories(outside / "folder");
  std::ofstream(outside / "file") << "outside";

  size_t at = 0;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  // The folder's entries: up to seven, each a name and a kind.
  const int entries = next() % 8;
  for (int i = 0; i < entries; ++i) {
    const fs::path name = shots / (std::string(kNames[next() % kNameCount]) + ".png");
    const uint8_t kind = next();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(name))) continue;
    switch (kind % 6) {
      case 0:
        std::ofstream(name) << "old";
        break;
      case 1:
        fs::create_symlink(outside / "file", name, ec);
        break;
      case 2:
        fs::create_symlink(outside / ("new-" + std::to_string(i)), name, ec);
        break;
      case 3:
        fs::create_symlink(outside / "folder", name, ec);
        break;
      case 4:
        fs::create_directory(name, ec);
        break;
      case 5:
        fs::create_symlink("../outside/file", name, ec);
        break;
    }
  }
  const std::vector<std::string> outsideBefore = Listing(outside);

  std::vector<uint8_t> panel(640 / 8 * 400);
  for (size_t i = 0; i < panel.size(); ++i) panel[i] = (i * 2654435761u >> 17) & 0xFF;
  // The snapshots: up to eight, each a named one or F12's next number.
  const int snapshots = next() % 9;
  for (int i = 0; i < snapshots; ++i) {
    const uint8_t pick = next();
    const std::string name = pick % 4 == 0 ? NextNumberedSnapshotName(shots.string())
                                           : std::string(kNames[pick % kNameCount]);
    const fs::path file = shots / (name + ".png");
    const std::string before = Shown(file);
    std::string error;
    if (WriteSnapshot(shots.string(), name, panel.data(), error)) {
      const std::string now = Shown(file);
      Check(now.compare(0, 9, "file \x89PNG") == 0);
    } else {
      Check(error.compare(0, 24, "cannot write the picture") == 0 && error.size() < 400);
      Check(Shown(file) == before);
    }
  }
  Check(Listing(outside) == outsideBefore);
  for (const auto& e : fs::directory_iterator(shots)) {
    Check(e.path().filename().string().rfind(".picture-", 0) != 0);
  }
  fs::remove_all(base);
  return 0;
}
