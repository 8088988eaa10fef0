// The form reader on any bytes: it builds a form or refuses with a status and a reason, and
// never reads outside the resource. Pictures are found for even ids and missing for odd ones.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "penlib/rsc/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto picture = std::make_shared<penlib::Bitmap>();
  picture->width = 24;
  picture->height = 9;
  picture->pixels.assign(24 * 9, 1);
  penlib::rsc::BitmapSource bitmaps =
      [&](uint16_t id, uint16_t* status) -> std::shared_ptr<const penlib::Bitmap> {
    if (id & 1) {
      if (status) *status = 1;
      return nullptr;
    }
    return picture;
  };
  penlib::rsc::FormResource form;
  uint16_t status = 0;
  std::string error;
  if (!penlib::rsc::ParseFormResource(data, size, bitmaps, form, &status, &error)) {
    if (status == 0) std::abort();
  }
  return 0;
}
