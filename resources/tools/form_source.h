// Form sources: the plain-text description of one form resource, and its compiler to the
// resource's record layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rscbuild {

struct SrcRect {
  int16_t left = 0, top = 0, width = 0, height = 0;
};

struct SrcField {
  uint16_t id = 0;
  SrcRect bounds;
  uint16_t attributes = 0;
  uint8_t bytes[4] = {};  // bytes 33, 34, 63, 65 of the record
};

struct SrcControl {
  uint16_t id = 0;
  SrcRect bounds;
  uint16_t textIndex = 0;
  uint16_t group = 0;
  uint16_t style = 0;  // 0 push button, 1 check box
  uint16_t drawn = 1;
};

struct SrcLabel {
  uint16_t id = 0;
  SrcRect rect;
  uint16_t textIndex = 0;
  uint16_t kind = 0;  // 0 text, 1 line
};

struct SrcPicture {
  uint16_t id = 0;
  SrcRect rect;
  uint16_t bitmapId = 0;
};

struct FormSource {
  uint16_t id = 0;
  SrcRect bounds;
  std::vector<std::string> texts;  // text k is texts[k - 1]
  std::vector<SrcField> fields;
  std::vector<SrcControl> controls;
  std::vector<SrcLabel> labels;
  std::vector<SrcPicture> pictures;
};

// Reads a form source. False with a message naming the line on any error.
bool ParseFormSource(const std::string& text, FormSource& form, std::string* error);

// Lays the form out as a form resource.
std::vector<uint8_t> CompileForm(const FormSource& form);

}  // namespace rscbuild
