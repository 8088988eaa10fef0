// The form manager: forms made from their resources and freed, their objects' indexes, values
// and texts, how a form is drawn, and the pen on its controls and fields. The Frm operations
// call these; tests may call them directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/operations.h"
#include "penlib/core/abi.h"
#include "penlib/ui/runtime.h"
#include "penlib/ui/windows.h"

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

// A page: at least half the screen each way. Pop-ups (the calculator) are smaller.
bool FormCoversScreen(const Form& form);

// Draws the form in `window`: with `everything` its bounds white, its pictures, labels (their
// lines from the top-left corner, 16 pixels apart; kind 1 a horizontal line one pixel thick, as
// long as its width), fields and drawn controls; without, its fields only.
void DrawForm(Window& window, bool everything);

// The first control in resource order whose bounds hold the screen point, or -1.
int ControlAt(const Window& window, Point p);
// The control under the screen point, else, for a coarse pointer's pen (`reach` above 0), the
// control nearest to it no farther than `reach` pixels (the first in resource order of those
// equally near); -1 when there is none.
int ControlNear(const Window& window, Point p, int reach);
// Tracks the pen over control `index` of the form in `window` from a pen-down at `down`
// (screen coordinates); on a selection flips a check box and queues the control's event.
void TrackFormControl(Window& window, size_t index, Point down);
// Hand-writing in field `index`: the pen is followed until it goes up. `beside`: the stroke
// began just outside the field (it counts only as a scratch-out).
void WriteInField(Window& window, size_t index, Point down, bool beside = false);

}  // namespace penlib
