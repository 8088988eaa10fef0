// Decoding bitmap resources: the run-length layer, then the row-delta layer, into pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "penlib/core/state.h"

namespace penlib {

// Decodes a whole bitmap resource (header and stream). False, with a reason, for a resource
// that is damaged in any way: a wrong header, a stream that ends early or runs long, a size
// that does not fit. Never reads outside data[0, size).
bool DecodeBitmap(const uint8_t* data, size_t size, Bitmap& out, std::string* error);

}  // namespace penlib
