// Writing panel pictures (png_writer.h): the panel packed a bit a pixel, encoded by libpng into
// memory, then written to a new temporary file in the picture's folder and renamed into place,
// so that a failure leaves nothing half-written and no link is followed. Used by snapshots
// (the window's F12, a script's snapshot lines) and the tests' golden images.
#include "host/desktop/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/core/run_files.h"
#include "penlib/backend.h"

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng's part of the writing, alone in a function that holds no object with a destructor:
// libpng reports a failure by a long jump back here. The file is made in memory, so that the
// writing of it to disk gives the system's own reason when it fails.
bool EncodeGrayRows(std::vector<uint8_t>* out, png_bytep* rowPointers, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rowPointers);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes `bytes` as the file `path`: into a new file of its own in the same folder, then
// renamed into place, so that the name shows the whole file or what it showed before, never
// a part; the new file is created afresh (never through a link), and the rename replaces the
// name itself. A name that is a link, a folder or another kind of file, or one of the run's
// own files, is refused with the reason.
bool WriteFileInPlace(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& reason) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      reason = "it is a link (a picture is never written through one)";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      reason = "it is not a plain file";
      return false;
    }
    std::string runFile = RunFileAt(st.st_dev, st.st_ino);
    if (!runFile.empty()) {
      reason = "it is " + runFile + ", which a picture never replaces";
      return false;
    }
  } else if (errno != ENOENT) {
    reason = std::strerror(errno);
    return false;
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  std::string temp = (folder.empty() ? std::string(".") : folder) + "/.picture-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  // The permissions a plain new file gets (mkstemp makes it readable by its owner only).
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  bool written = WriteAll(fd, bytes);
  int error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) {
    written = false;
    error = errno;
  }
  if (!written) {
    ::unlink(temp.c_str());
    reason = std::strerror(error);
  }
  return written;
}

}  // namespace

bool WritePanelPng(const std::string& path, const uint8_t* panel, int width, int height,
                   std::string& error) {
  // Rows are packed eight pixels a byte, the leftmost in the high bit; in grayscale 0 is
  // black, so a set bit is paper.
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<png_byte> rows(rowBytes * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    png_byte* row = &rows[static_cast<size_t>(y) * rowBytes];
    for (int x = 0; x < width; ++x) {
      if (!panel[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]) {
        row[x / 8] = static_cast<png_byte>(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
  }
  std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rowPointers[y] = &rows[static_cast<size_t>(y) * rowBytes];

  std::vector<uint8_t> file;
  std::string reason = "out of memory";
  if (!EncodeGrayRows(&file, rowPointers.data(), width, height) ||
      !WriteFileInPlace(path, file, reason)) {
    error = "cannot write the picture '" + path + "': " + reason;
    return false;
  }
  return true;
}

bool WriteSnapshot(const std::string& dir, const std::string& name, const uint8_t* panel,
                   std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot create the snapshot folder '" + dir + "': " + ec.message();
    return false;
  }
  return WritePanelPng((std::filesystem::path(dir) / (name + ".png")).string(), panel,
                       penlib::kPanelPixelsWide, penlib::kPanelPixelsHigh, error);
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
