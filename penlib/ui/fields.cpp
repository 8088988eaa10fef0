// The text fields of a form at run time: a field's capacity and number form, drawing it clipped to
// its bounds, finding the field at or beside a pen point, and typed keys in the focused field.
// Called by the form manager, which draws the forms and hands them pen points and keys, and by
// the hand-writing code.
#include "penlib/ui/fields.h"

#include <algorithm>
#include <iterator>

#include "penlib/ui/handwriting.h"

namespace penlib {
namespace {

constexpr uint16_t kFieldCharacters = 0x0001;
constexpr uint16_t kFieldSignature = 0x4003;

// A canvas that only reaches the field's own bounds.
Canvas FieldCanvas(const Canvas& c, const FormField& f) {
  Canvas fc = c;
  fc.clipLeft = std::max(c.clipLeft, c.originX + f.bounds.left);
  fc.clipTop = std::max(c.clipTop, c.originY + f.bounds.top);
  fc.clipRight = std::min(c.clipRight, c.originX + f.bounds.left + f.bounds.width);
  fc.clipBottom = std::min(c.clipBottom, c.originY + f.bounds.top + f.bounds.height);
  return fc;
}

}  // namespace

size_t FieldCapacity(const FormField& field) {
  int w = std::max(1, Rt().systemFont.maxWidth);
  return static_cast<size_t>(std::max(0, field.bounds.width / w));
}

NumberForm FieldNumberForm(const FormField& field) {
  // The fields whose number has no fraction; every other character field takes one decimal
  // point.
  constexpr uint16_t kWholeNumberFields[] = {0x8047};
  return std::find(std::begin(kWholeNumberFields), std::end(kWholeNumberFields), field.id) !=
                 std::end(kWholeNumberFields)
             ? NumberForm::kWhole
             : NumberForm::kDecimal;
}

bool FieldHolds(const FormField& field, std::string_view text) {
  if (text.size() > FieldCapacity(field)) return false;
  const size_t point = text.find('.');
  if (point != std::string_view::npos &&
      (FieldNumberForm(field) == NumberForm::kWhole || point == 0 ||
       text.find('.', point + 1) != std::string_view::npos))
    return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool FieldTakesCharacters(const FormField& field) {
  return field.attributes == kFieldCharacters;
}

bool FieldTakesHandwriting(const FormField& field) {
  return field.attributes == kFieldCharacters || field.attributes == kFieldSignature;
}

void DrawField(const Canvas& c, const Form& form, size_t index) {
  const FormField& f = form.fields[index];
  Canvas fc = FieldCanvas(c, f);
  const Rect& b = f.bounds;
  FillRect(fc, b.left, b.top, b.width, b.height, false);
  int textEnd = DrawText(fc, Rt().systemFont, f.text.data(), f.text.size(), b.left, b.top);
  DrawFieldInk(fc, f);
  int bottom = b.top + b.height - 1;
  if (form.focusField == static_cast<int>(index)) {
    HLine(fc, b.left, bottom, b.width);
    // The caret: where the next typed character goes, a bar as high as the field's text line.
    if (textEnd < b.left + b.width) DrawLine(fc, textEnd, b.top + 1, textEnd, bottom - 2);
  } else if (FieldTakesHandwriting(f)) {
    for (int x = 0; x < b.width; x += 2) SetPixel(fc, b.left + x, bottom, true);
  }
}

int FieldAt(const Form& form, int x, int y) {
  for (size_t i = 0; i < form.fields.size(); ++i) {
    if (Inside(form.fields[i].bounds, x, y)) return static_cast<int>(i);
  }
  return -1;
}

int FieldBeside(const Form& form, int x, int y) {
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const FormField& f = form.fields[i];
    if (!FieldTakesCharacters(f) || (f.text.empty() && f.ink.empty())) continue;
    if (Inside(f.bounds, x, y, kScratchReach)) return static_cast<int>(i);
  }
  return -1;
}

bool FieldHandleKey(const Canvas& canvas, Form& form, int key) {
  FinishPendingEntry();
  if (key == kKeyTab) {
    std::vector<int> order;
    for (size_t i = 0; i < form.fields.size(); ++i) {
      if (FieldTakesCharacters(form.fields[i])) order.push_back(static_cast<int>(i));
    }
    if (order.empty()) return false;
    auto next = std::upper_bound(order.begin(), order.end(), form.focusField);
    int old = form.focusField;
    form.focusField = next == order.end() ? order.front() : *next;
    if (old >= 0 && old < static_cast<int>(form.fields.size())) {
      DrawField(canvas, form, static_cast<size_t>(old));
    }
    DrawField(canvas, form, static_cast<size_t>(form.focusField));
    return true;
  }
  int focus = form.focusField;
  if (focus < 0 || focus >= static_cast<int>(form.fields.size())) return false;
  FormField& f = form.fields[static_cast<size_t>(focus)];
  if (!FieldTakesCharacters(f)) return false;
  if ((key >= '0' && key <= '9') || key == '.') {
    if (f.text.size() < FieldCapacity(f)) f.text += static_cast<char>(key);
  } else if (key == kKeyBackspace) {
    if (!f.text.empty()) f.text.pop_back();
  } else {
    return false;
  }
  DrawField(canvas, form, static_cast<size_t>(focus));
  return true;
}

}  // namespace penlib
