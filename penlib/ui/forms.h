// The form manager: forms made from their resources and freed, and their objects' indexes,
// values and texts. The Frm operations call these; tests may call them directly.
#pragma once

#include <cstdint>

#include "formats/operations.h"
#include "penlib/core/abi.h"

namespace penlib {

// Builds a form from form resource id of the resource file opened last and registers it as a
// window. Returns its handle, or 0xFFFF with a non-zero status.
uint16_t InitForm(uint16_t id, uint16_t* status);
// Frees the form whose handle *handle holds and sets *handle to 0xFFFF.
void DeleteForm(uint16_t* handle, uint16_t* status);

// Indexes of a form's objects by id, 0xFFFF when the form has none with that id.
uint16_t GetControlIndex(uint16_t form, uint16_t id);
uint16_t GetFieldIndex(uint16_t form, uint16_t id);
// A control's value (check box: 1 ticked); 0 and nothing for an unknown form or index.
uint16_t GetControlValue(uint16_t form, uint16_t index);
void SetControlValue(uint16_t form, uint16_t index, uint16_t value);
// Object data of kind 3 (ops::kObjectDataFieldText): a field's text. Get points the descriptor
// at the library's own zero-terminated copy; Set copies the text given, up to its first zero
// byte, and drops the field's ink. Another kind, an unknown form or index: nothing.
void GetObjectData(uint16_t form, uint16_t index, uint16_t kind, TextDescriptor* text);
void SetObjectData(uint16_t form, uint16_t index, uint16_t kind, const TextDescriptor* text);

}  // namespace penlib
