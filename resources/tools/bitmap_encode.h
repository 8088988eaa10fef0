// The build side of bitmap resources: reading a picture from a PNG file and encoding it with
// the row-delta and run-length layers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rscbuild {

// A one-bit picture, one byte a pixel (1 = black), rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Reads a PNG of any colour type; a pixel is black when its grey value is below one half.
bool ReadPng(const std::string& path, Picture& picture, std::string* error);
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

// The pixel rows as stored: 16-bit little-endian words, bit 15 leftmost, 1 black.
std::vector<uint8_t> PackRows(const Picture& picture);
// Row 0 as it is, then for each row a change mask and the changed bytes.
std::vector<uint8_t> RowDelta(const std::vector<uint8_t>& rows, int rowBytes);
// Copies and runs of at most 127 bytes, ended by 0x00.
std::vector<uint8_t> RunLength(const std::vector<uint8_t>& bytes);
// The whole bitmap resource: header, FA 06 40, the coded stream.
std::vector<uint8_t> EncodeBitmap(const Picture& picture);

}  // namespace rscbuild
