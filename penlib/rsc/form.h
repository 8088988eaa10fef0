// A form resource as the form reader gives it: the form's bounds and its fields, controls,
// labels and pictures, each with what its record and the string table hold. The form manager
// makes its live forms from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "penlib/core/abi.h"
#include "penlib/rsc/bitmap.h"

namespace penlib::rsc {

struct FieldResource {
  uint16_t id = 0;
  Rect bounds;
  uint16_t attributes = 0;  // 0x0001 characters, 0x4003 signature ink, 0x0200 display only
};

struct ControlResource {
  uint16_t id = 0;
  Rect bounds;
  uint16_t group = 0;
  uint16_t style = 0;  // 0 push button, 1 check box
  uint16_t drawn = 0;  // 0: a touch area, nothing drawn
  uint16_t textIndex = 0;
  std::string caption;
};

struct LabelResource {
  uint16_t id = 0;
  uint16_t kind = 0;  // 0 text label, 1 line
  uint16_t textIndex = 0;
  Rect rect;
  std::string text;
};

struct PictureResource {
  uint16_t id = 0;
  Rect rect;
  uint16_t bitmapId = 0;
  std::shared_ptr<const Bitmap> bitmap;  // read with the form
};

struct FormResource {
  uint16_t resourceId = 0;
  Rect bounds;  // resolved: -1 sizes replaced by the full screen
  std::vector<FieldResource> fields;
  std::vector<ControlResource> controls;
  std::vector<LabelResource> labels;
  std::vector<PictureResource> pictures;
};

}  // namespace penlib::rsc
