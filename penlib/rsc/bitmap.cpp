// Decoding bitmap resources (bitmap.h): the run-length layer, then the row-delta layer, into
// pixels, every length checked against the resource's bytes and the pixels the caller allows. Used
// by the resource manager when a form's pictures are read.
#include "penlib/rsc/bitmap.h"

#include <cstring>
#include <span>
#include <vector>

#include "formats/resource_format.h"

namespace penlib {
namespace {

// Pictures larger than this are refused rather than held: the largest picture of a 640 x 400
// panel, with room to spare, and a bound on what a damaged header can make the decoder allocate.
constexpr int kMaxSide = 4096;

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

using namespace rscfmt;

// The header: its mark and size, the picture's size within kMaxSide and the caller's allowance,
// and the data size the resource's own; null with the reason in `why`.
const BitmapHeader* ReadHeader(std::span<const uint8_t> bytesIn, size_t maxPixels,
                               const char** why) {
  const BitmapHeader* h = Record<BitmapHeader>(bytesIn, 0);
  const size_t size = bytesIn.size();
  *why = nullptr;
  if (!h || size < sizeof(BitmapHeader) + sizeof kBitmapStreamPrefix + 1) {
    *why = "bitmap shorter than its header";
  } else if (std::memcmp(h->mark, kBitmapMark, sizeof kBitmapMark) != 0) {
    *why = "bitmap without its BI mark";
  } else if (h->headerSize != sizeof(BitmapHeader)) {
    *why = "bitmap header of an unknown size";
  } else if (const int width = h->width, height = h->height;
             width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
    *why = "bitmap size out of range";
  } else if (static_cast<size_t>(width) * static_cast<size_t>(height) > maxPixels) {
    *why = "bitmap larger than the decoded pictures' budget leaves room for";
  } else if (h->dataSize != size - sizeof(BitmapHeader)) {
    *why = "bitmap data size differs from the resource size";
  }
  return *why ? nullptr : h;
}

// The run-length layer, from the stream after its opening to its end byte, into at most `most`
// bytes; null, or the reason it is refused.
const char* UnRun(const uint8_t* s, const uint8_t* end, size_t most, std::vector<uint8_t>& bytes) {
  while (s < end) {
    uint8_t c = *s++;
    if (c == kRleEnd) {
      return s != end ? "bytes behind the bitmap stream's end" : nullptr;
    }
    if (c == kRleRunBase) return "bitmap stream with an empty run";
    size_t n = c < kRleRunBase ? c : c - kRleRunBase;
    if (bytes.size() + n > most) return "bitmap stream runs long";
    if (c < kRleRunBase) {
      if (static_cast<size_t>(end - s) < n) return "bitmap copy past the end";
      bytes.insert(bytes.end(), s, s + n);
      s += n;
    } else {
      if (s >= end) return "bitmap run past the end";
      bytes.insert(bytes.end(), n, *s++);
    }
  }
  return "bitmap stream without its end byte";
}

// The row-delta layer: the first row whole, then for each next row a mask of the bytes that
// differ from the row above and those bytes; null, or the reason it is refused.
const char* UnDelta(const std::vector<uint8_t>& bytes, size_t rowBytes, size_t maskBytes,
                    int height, std::vector<uint8_t>& rows) {
  rows.assign(rowBytes * height, 0);
  if (bytes.size() < rowBytes) return "bitmap stream ends early";
  std::copy(bytes.begin(), bytes.begin() + rowBytes, rows.begin());
  size_t at = rowBytes;
  for (int y = 1; y < height; ++y) {
    if (bytes.size() - at < maskBytes) return "bitmap stream ends early";
    const uint8_t* mask = bytes.data() + at;
    at += maskBytes;
    uint8_t* row = rows.data() + y * rowBytes;
    std::copy(row - rowBytes, row, row);
    for (size_t k = 0; k < maskBytes * 8; ++k) {
      if (!(mask[k / 8] & (0x80 >> (k % 8)))) continue;
      if (k >= rowBytes) return "bitmap change mask names a byte past the row";
      if (at >= bytes.size()) return "bitmap stream ends early";
      row[k] = bytes[at++];
    }
  }
  return at != bytes.size() ? "bitmap stream runs long" : nullptr;
}

}  // namespace

bool DecodeBitmap(const uint8_t* data, size_t size, Bitmap& out, std::string* error,
                  size_t maxPixels, bool withPixels) {
  using namespace rscfmt;
  const char* why = nullptr;
  const BitmapHeader* h =
      ReadHeader(std::span<const uint8_t>(data, data ? size : 0), maxPixels, &why);
  if (!h) return Fail(error, why);
  const int width = h->width;
  const int height = h->height;
  const uint8_t* s = data + sizeof(BitmapHeader);
  const uint8_t* end = data + size;
  for (uint8_t b : kBitmapStreamPrefix) {
    if (*s++ != b) return Fail(error, "bitmap stream without its FA 06 40 opening");
  }
  const size_t rowBytes = static_cast<size_t>(BitmapRowBytes(width));
  const size_t maskBytes = static_cast<size_t>(BitmapMaskBytes(static_cast<int>(rowBytes)));
  // The longest row-delta output these rows can have: every byte of every row changed.
  const size_t most = rowBytes + (height - 1) * (maskBytes + rowBytes);
  std::vector<uint8_t> bytes, rows;
  if ((why = UnRun(s, end, most, bytes)) ||
      (why = UnDelta(bytes, rowBytes, maskBytes, height, rows))) {
    return Fail(error, why);
  }

  out.width = width;
  out.height = height;
  // Each 16-bit little-endian word holds its left eight pixels in its second byte.
  out.rowBytes = (width + 7) / 8;
  out.rows.assign(static_cast<size_t>(out.rowBytes) * height + 1, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows.data() + y * rowBytes;
    uint8_t* packed = out.rows.data() + static_cast<size_t>(y) * out.rowBytes;
    for (int k = 0; k < out.rowBytes; ++k) packed[k] = row[k ^ 1];
    if (width % 8) packed[out.rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
  }
  out.pixels.clear();
  if (withPixels) {
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
      const uint8_t* packed = out.rows.data() + static_cast<size_t>(y) * out.rowBytes;
      for (int x = 0; x < width; ++x) {
        out.pixels[static_cast<size_t>(y) * width + x] = (packed[x / 8] >> (7 - x % 8)) & 1;
      }
    }
  }
  return true;
}

}  // namespace penlib
