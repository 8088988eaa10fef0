// Decoding bitmap resources: the run-length layer, then the row-delta layer, into pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/picture.h"

namespace penlib {

// A decoded bitmap: the tree's one-bit picture, its rows packed (and one byte a pixel when asked).
using Bitmap = pictures::Picture;

// Decodes a whole bitmap resource (header and stream) into packed rows, and into pixels as
// well when `withPixels` is set. False, with a reason, for a resource that is damaged in any
// way: a wrong header, a stream that ends early or runs long, a size that does not fit, or more
// than `maxPixels` pixels (refused before anything is decoded). Never reads outside
// data[0, size).
bool DecodeBitmap(const uint8_t* data, size_t size, Bitmap& out, std::string* error,
                  size_t maxPixels = SIZE_MAX, bool withPixels = true);

}  // namespace penlib
