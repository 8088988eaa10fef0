// Encoding pictures as bitmap resources (bitmap_encode.h) for the container build step: rows
// packed a bit a pixel, then the row-delta and run-length layers that the library's reader
// undoes.
#include "resources/tools/bitmap_encode.h"

#include "formats/resource_format.h"

namespace rscbuild {

// Packs each row into 16-bit words, leftmost pixel in the highest bit, low byte stored first. Bits
// past the width stay 0.
std::vector<uint8_t> PackRows(const Picture& picture) {
  const int rowBytes = rscfmt::BitmapRowBytes(picture.width);
  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * picture.height, 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (!picture.pixels[static_cast<size_t>(y) * picture.width + x]) continue;
      int word = x / 16, bit = 15 - x % 16;
      // Pixel 0 is bit 15 of word 0, so it lands in byte 1 as 0x80; pixel 8 is bit 7 and lands in
      // byte 0 as 0x80; pixel 17 lands in byte 3 as 0x40.
      size_t at = static_cast<size_t>(y) * rowBytes + 2 * word + (bit >= 8 ? 1 : 0);
      rows[at] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  return rows;
}

// Keeps the first row whole, then writes for each later row a mask of changed bytes followed by
// those bytes alone. With two-byte rows, 00 80 and 00 C0 become 00 80 40 C0. A row equal to the
// one above costs just its mask. rowBytes must be above zero.
std::vector<uint8_t> RowDelta(const std::vector<uint8_t>& rows, int rowBytes) {
  const int maskBytes = rscfmt::BitmapMaskBytes(rowBytes);
  const size_t height = rows.size() / rowBytes;
  std::vector<uint8_t> out(rows.begin(), rows.begin() + (height ? rowBytes : 0));
  for (size_t y = 1; y < height; ++y) {
    const uint8_t* row = rows.data() + y * rowBytes;
    const uint8_t* above = row - rowBytes;
    // Kept as an index, not a pointer, because growing the vector can move its storage.
    size_t maskAt = out.size();
    out.resize(out.size() + maskBytes, 0);
    for (int k = 0; k < rowBytes; ++k) {
      // The highest mask bit stands for the first byte: k = 9 sets 0x40 in the second mask byte.
      if (row[k] != above[k]) out[maskAt + k / 8] |= static_cast<uint8_t>(0x80 >> (k % 8));
    }
    for (int k = 0; k < rowBytes; ++k) {
      if (row[k] != above[k]) out.push_back(row[k]);
    }
  }
  return out;
}

// Splits the input into runs and literal copies, closed by an end byte. AA AA AA 01 02 becomes
// kRleRunBase + 3, AA, 2, 01, 02, kRleEnd; empty input gives the end byte alone.
std::vector<uint8_t> RunLength(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  size_t i = 0, copyFrom = 0;
  // Writes the bytes from copyFrom up to end as copies, each a count and its bytes, starting a new
  // one whenever kRleMaxCount is reached.
  auto flushCopy = [&](size_t end) {
    while (copyFrom < end) {
      size_t n = std::min<size_t>(end - copyFrom, rscfmt::kRleMaxCount);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), in.begin() + copyFrom, in.begin() + copyFrom + n);
      copyFrom += n;
    }
  };
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && in[i + run] == in[i] && run < rscfmt::kRleMaxCount) ++run;
    // A run of three or more pays for itself; shorter repeats go into a copy.
    if (run >= 3) {
      // Pending literals come before the run in the input, so they must be written first.
      flushCopy(i);
      out.push_back(static_cast<uint8_t>(rscfmt::kRleRunBase + run));
      out.push_back(in[i]);
      i += run;
      copyFrom = i;
    } else {
      // copyFrom stays behind here, which is what leaves these bytes pending for the next copy.
      i += run;
    }
  }
  // Bytes after the last run are still pending and must go out before the end byte.
  flushCopy(in.size());
  out.push_back(rscfmt::kRleEnd);
  return out;
}

std::vector<uint8_t> EncodeBitmap(const Picture& picture) {
  using namespace rscfmt;
  std::vector<uint8_t> stream =
      RunLength(RowDelta(PackRows(picture), BitmapRowBytes(picture.width)));
  BitmapHeader h{};
  std::copy(std::begin(kBitmapMark), std::end(kBitmapMark), h.mark);
  h.headerSize = static_cast<uint16_t>(sizeof h);
  h.width = static_cast<int16_t>(picture.width);
  h.height = static_cast<int16_t>(picture.height);
  // Counts the prefix and the stream but not the header, matching what is appended after the
  // header below.
  h.dataSize = static_cast<uint16_t>(sizeof kBitmapStreamPrefix + stream.size());
  std::copy(std::begin(kBitmapHeaderTail), std::end(kBitmapHeaderTail), h.tail);
  std::vector<uint8_t> out;
  out.reserve(sizeof h + sizeof kBitmapStreamPrefix + stream.size());
  AppendRecord(out, h);
  for (uint8_t b : kBitmapStreamPrefix) out.push_back(b);
  for (uint8_t b : stream) out.push_back(b);
  return out;
}

}  // namespace rscbuild
