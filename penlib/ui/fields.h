// Text fields of forms: how they are drawn, the keyboard focus that fills the character fields,
// and the hooks where hand-writing inside a field is collected.
//
// Field kinds by attribute word: 0x0001 takes hand-written characters (and typed ones), 0x4003
// takes a signature (ink only), 0x0200 only shows the text the program sets. The pen's writing
// in the fields is in penlib/ui/handwriting.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "penlib/ui/runtime.h"
#include "penlib/ui/windows.h"

namespace penlib {

bool FieldTakesCharacters(const FormField& field);
bool FieldTakesHandwriting(const FormField& field);

// Paints the field whole: white, its text in the system font from its top-left corner (cut at
// its right edge), its ink, a dotted line along its bottom row when it takes hand-writing, a
// solid one when it holds the keyboard focus.
void DrawField(const Canvas& c, const Form& form, size_t index);

// Keyboard input for the active form: Tab moves the focus to the next character field in
// resource order (round to the first), digits and '.' are added to the focused field's text
// (as many as fit its width), Backspace takes the last character off. True when the key was
// used. A pending hand-written entry is read first, so typed characters follow it. `canvas` is
// the form's own.
bool FieldHandleKey(const Canvas& canvas, Form& form, int key);

// Index of the first field whose bounds hold the form-relative point, or -1.
int FieldAt(const Form& form, int x, int y);

// Index of the first character field holding text or ink whose bounds, widened by
// kScratchReach, hold the form-relative point (a stroke begun there may scratch it out), or -1.
constexpr int kScratchReach = 6;
int FieldBeside(const Form& form, int x, int y);

// How many characters of the system font fit the field's width.
size_t FieldCapacity(const FormField& field);

// What a character field holds: a number with at most one decimal point, never first (a tip
// percentage: "15", "17.5", "20"), or a whole number (the room number, field 0x8047).
enum class NumberForm { kDecimal, kWhole };
NumberForm FieldNumberForm(const FormField& field);

// True when `text` fits the field's width and its number form.
bool FieldHolds(const FormField& field, std::string_view text);

}  // namespace penlib
