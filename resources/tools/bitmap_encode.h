// The build side of bitmap resources: encoding a picture (read from its PNG file by the one
// reader, formats/png.h) with the row-delta and run-length layers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/picture.h"

namespace rscbuild {

using pictures::Picture;

// The pixel rows as stored: 16-bit little-endian words, bit 15 leftmost, 1 black.
std::vector<uint8_t> PackRows(const Picture& picture);
// Row 0 as it is, then for each row a change mask and the changed bytes.
std::vector<uint8_t> RowDelta(const std::vector<uint8_t>& rows, int rowBytes);
// Copies and runs of at most 127 bytes, ended by 0x00.
std::vector<uint8_t> RunLength(const std::vector<uint8_t>& bytes);
// The whole bitmap resource: header, FA 06 40, the coded stream.
std::vector<uint8_t> EncodeBitmap(const Picture& picture);

}  // namespace rscbuild
