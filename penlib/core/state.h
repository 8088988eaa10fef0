// The library's own records: decoded pictures, live forms with their objects, and the window
// table whose handles forms and windows share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "penlib/core/abi.h"
#include "penlib/ink/recognizer.h"

namespace penlib {

constexpr int kPanelWidth = 640;
constexpr int kPanelHeight = 400;

// A one-bit picture, one byte a pixel (1 = black), rows top to bottom.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  bool Black(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] != 0; }
};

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

// The program set the text of field `index` of `form`: the ink the field held goes with the
// old text. Nothing is drawn. (The hand-writing module keeps the field's ink.)
void FieldTextSet(uint16_t form, size_t index);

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

// A window, or a form (a form is also a window).
struct Window {
  uint16_t handle = 0;
  Rect bounds;
  bool enabled = true;
  bool framed = false;
  std::unique_ptr<Form> form;  // set for forms
};

// Handles of windows and forms: one sequence.
uint16_t AddWindow(std::unique_ptr<Window> window);
Window* FindWindow(uint16_t handle);
Form* FindForm(uint16_t handle);
void RemoveWindow(uint16_t handle);
// Every window in handle order.
std::vector<Window*> AllWindows();

// Forgets every window (Uninstall, LibClose).
void ResetWindows();

}  // namespace penlib
