// The panel's snapshots (snapshots.h): a name that is a link, not a plain file or one of the
// run's own files refused, then the picture written by the one PNG writer; the snapshot folder
// made, and F12's next free number. Used by the window's F12, a script's snapshot lines and the
// storms.
#include "host/desktop/snapshots.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "formats/png.h"
#include "host/core/run_files.h"
#include "penlib/backend.h"

namespace {

// The names a picture never takes: a link (never written through, nor replaced), anything but a
// plain file, and a file of the run. False with the reason; a name not there yet is fine.
bool MayTake(const std::string& path, std::string& reason) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    reason = "it is a link (a picture is never written through one)";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    reason = "it is not a plain file";
    return false;
  }
  const std::string runFile = RunFileAt(st.st_dev, st.st_ino);
  if (!runFile.empty()) {
    reason = "it is " + runFile + ", which a picture never replaces";
    return false;
  }
  return true;
}

}  // namespace

bool WritePanelPng(const std::string& path, const uint8_t* panel, std::string& error) {
  std::string reason;
  if (MayTake(path, reason) &&
      pictures::WritePackedPng(path, panel, penlib::kPanelRowBytes, penlib::kPanelPixelsWide,
                               penlib::kPanelPixelsHigh, reason)) {
    return true;
  }
  error = "cannot write the picture '" + path + "': " + reason;
  return false;
}

bool WriteSnapshot(const std::string& dir, const std::string& name, const uint8_t* panel,
                   std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    // What stands in the folder's way, when it is not the system's reason alone.
    struct stat st {};
    std::string why = ec.message();
    if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(dir.c_str(), &st) != 0) {
      why = "it is a link leading nowhere";
    } else if (::stat(dir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      why = "it is not a folder";
    }
    error = "cannot create the snapshot folder '" + dir + "': " + why;
    return false;
  }
  return WritePanelPng((std::filesystem::path(dir) / (name + ".png")).string(), panel, error);
}

std::string NextNumberedSnapshotName(const std::string& dir) {
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "snapshot-%03d", n);
    // Whatever is there takes the name, a link leading nowhere too.
    struct stat st {};
    std::string path = (std::filesystem::path(dir) / (std::string(name) + ".png")).string();
    if (::lstat(path.c_str(), &st) != 0) return name;
  }
}
