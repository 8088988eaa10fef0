// The bitmap decoder on any bytes: it accepts or refuses, never reads outside the input, and
// what it accepts has exactly one pixel a position.
#include "penlib/rsc/bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  penlib::Bitmap bitmap;
  std::string error;
  if (penlib::DecodeBitmap(data, size, bitmap, &error)) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * bitmap.height) {
      std::abort();
    }
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}
