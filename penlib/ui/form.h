// The library's form at run time: what its resource holds (penlib/rsc/form.h), and what it
// holds while it lives (field texts and ink, control values, the keyboard focus).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "penlib/ink/recognizer.h"
#include "penlib/rsc/form.h"

namespace penlib {

struct FormField : rsc::FieldResource {
  std::string text;  // the library's own copy of the field's text
  // Strokes written in the field, in form coordinates: a signature's for good, a character
  // field's until they are read.
  std::vector<ink::InkStroke> ink;
};

struct FormControl : rsc::ControlResource {
  uint16_t value = 0;  // check box: 1 ticked, 0 clear
};

using FormLabel = rsc::LabelResource;
using FormPicture = rsc::PictureResource;

// What of a form does not change while it lives (its bounds white, its pictures, its labels, and
// the frames and captions of the controls that nothing else overlaps), drawn once for each
// orientation it is shown in (penlib/ui/form_ops.cpp).
struct FormLayers;

struct Form {
  uint16_t resourceId = 0;
  Rect bounds;  // resolved: -1 sizes replaced by the full screen
  std::vector<FormField> fields;
  std::vector<FormControl> controls;
  std::vector<FormLabel> labels;
  std::vector<FormPicture> pictures;
  int focusField = -1;                 // index of the field holding the keyboard focus, -1 none
  std::shared_ptr<FormLayers> layers;  // made when the form is first drawn or loaded
};

// A live form made from its resource: every text empty, every value 0, no focus.
Form FormFromResource(rsc::FormResource&& resource);

}  // namespace penlib
