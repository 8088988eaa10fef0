// The library's form model: a form as built from its form resource, with its fields, controls,
// labels and pictures, and what it holds at run time (field texts and ink, control values, the
// keyboard focus). The form reader builds it; the form manager keeps it in the window table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "penlib/core/abi.h"
#include "penlib/ink/recognizer.h"
#include "penlib/rsc/bitmap.h"

namespace penlib {

struct FormField {
  uint16_t id = 0;
  Rect bounds;
  uint16_t attributes = 0;  // 0x0001 characters, 0x4003 signature ink, 0x0200 display only
  uint8_t byte33 = 0, byte34 = 0, byte63 = 0, byte65 = 0;
  std::string text;  // the library's own copy of the field's text
  // Strokes written in the field, in form coordinates: a signature's for good, a character
  // field's until they are read.
  std::vector<ink::InkStroke> ink;
};

struct FormControl {
  uint16_t id = 0;
  Rect bounds;
  uint16_t group = 0;
  uint16_t style = 0;  // 0 push button, 1 check box
  uint16_t drawn = 0;  // 0: a touch area, nothing drawn
  uint16_t textIndex = 0;
  std::string caption;
  uint16_t value = 0;  // check box: 1 ticked, 0 clear
};

struct FormLabel {
  uint16_t id = 0;
  uint16_t kind = 0;  // 0 text label, 1 line
  uint16_t textIndex = 0;
  Rect rect;
  std::string text;
};

struct FormPicture {
  uint16_t id = 0;
  Rect rect;
  uint16_t bitmapId = 0;
  std::shared_ptr<const Bitmap> bitmap;  // read when the form is created
};

struct Form {
  uint16_t resourceId = 0;
  Rect bounds;                    // resolved: -1 sizes replaced by the full screen
  std::vector<uint8_t> resource;  // the form's own copy of its resource bytes
  std::vector<FormField> fields;
  std::vector<FormControl> controls;
  std::vector<FormLabel> labels;
  std::vector<FormPicture> pictures;
  int focusField = -1;  // index of the field holding the keyboard focus, -1 none
};

}  // namespace penlib
