// The PNG reader and writer (png.h): a file read whole and decoded by libpng's simplified reader
// into grey, then thresholded; a picture packed a bit a pixel, encoded by libpng into memory,
// then written to a new temporary file beside its name, synced and renamed into place.
#include "formats/png.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace pictures {
namespace {

// A pixel is black when its grey value (0 black to 255 white) is below one half.
constexpr uint8_t kBlackBelow = 128;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The bit depth and colour type, which libpng's simplified reader does not give, straight from
// the IHDR chunk that follows the signature; false when the bytes do not start as a PNG file.
bool ReadHeader(const std::vector<uint8_t>& bytes, PngHeader& header) {
  if (bytes.size() < 33 ||
      !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
      std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR") {
    return false;
  }
  header.bitDepth = bytes[24];
  header.colorType = bytes[25];
  return true;
}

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

// A picture's rows as PNG's one-bit greyscale rows: packed eight pixels a byte, the leftmost in
// the high bit, a set bit paper (in greyscale 0 is black), the bits past the width 0. `row(y,
// out)` writes row y's bytes with a set bit for ink.
template <typename Row>
bool Encode(int width, int height, Row row, std::vector<uint8_t>& file) {
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  const uint8_t last = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
  std::vector<png_byte> rows(rowBytes * static_cast<size_t>(height), 0);
  std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    png_byte* out = &rows[static_cast<size_t>(y) * rowBytes];
    row(y, out);
    for (size_t i = 0; i < rowBytes; ++i) out[i] = static_cast<png_byte>(~out[i]);
    if (rowBytes > 0) out[rowBytes - 1] &= last;
    rowPointers[y] = out;
  }
  return EncodeGrayRows(&file, rowPointers.data(), width, height);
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

// Writes `bytes` as the file `path`: into a new file of its own in the same folder, synced, then
// renamed into place, so that the name shows the whole file or what it showed before; the new
// file is created afresh (never through a link), and the rename replaces the name itself.
bool WriteFileInPlace(const std::string& path, const std::vector<uint8_t>& bytes,
                      std::string& reason) {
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
  bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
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

bool ReadPng(const std::string& path, Picture& picture, std::string& error, PngHeader* header) {
  picture = Picture{};
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  PngHeader found;
  if (!in || !ReadHeader(bytes, found)) {
    error = path + ": missing or not a PNG file";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = path + ": " + image.message;
    return false;
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) picture.pixels[i] = grey[i] < kBlackBelow ? 1 : 0;
  if (header) *header = found;
  return true;
}

bool WritePng(const std::string& path, const uint8_t* pixels, int width, int height,
              std::string& reason) {
  std::vector<uint8_t> file;
  auto row = [&](int y, png_byte* out) {
    const uint8_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      if (in[x]) out[x / 8] = static_cast<png_byte>(out[x / 8] | (0x80 >> (x % 8)));
    }
  };
  if (!Encode(width, height, row, file)) {
    reason = "out of memory";
    return false;
  }
  return WriteFileInPlace(path, file, reason);
}

bool WritePackedPng(const std::string& path, const uint8_t* rows, size_t rowBytes, int width,
                    int height, std::string& reason) {
  std::vector<uint8_t> file;
  const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
  auto row = [&](int y, png_byte* out) {
    std::memcpy(out, rows + static_cast<size_t>(y) * rowBytes, bytes);
  };
  if (!Encode(width, height, row, file)) {
    reason = "out of memory";
    return false;
  }
  return WriteFileInPlace(path, file, reason);
}

}  // namespace pictures
