// Text fields of forms: how they are drawn, the keyboard focus that fills the character fields,
// and the hooks where hand-writing inside a field is collected.
//
// Field kinds by attribute word: 0x0001 takes hand-written characters (and typed ones), 0x4003
// takes a signature (ink only), 0x0200 only shows the text the program sets.
#pragma once

#include <cstddef>

#include "penlib/core/state.h"
#include "penlib/ui/runtime.h"

namespace penlib {

bool FieldTakesCharacters(const FormField& field);
bool FieldTakesHandwriting(const FormField& field);

// Paints the field whole: white, its text in the system font from its top-left corner (cut at
// its right edge), a dotted line along its bottom row when it takes hand-writing, a solid one
// when it holds the keyboard focus.
void DrawField(const Canvas& c, const Form& form, size_t index);

// Keyboard input for the active form: Tab moves the focus to the next character field in
// resource order (round to the first), digits and '.' are added to the focused field's text
// (as many as fit its width), Backspace takes the last character off. True when the key was
// used. `canvas` is the form's own.
bool FieldHandleKey(const Canvas& canvas, Form& form, int key);

// Index of the first field whose bounds hold the form-relative point, or -1.
int FieldAt(const Form& form, int x, int y);

// --- Hand-writing hooks -----------------------------------------------------------------------
// Called while the pen writes inside a hand-writing field: one Begin at the pen-down, a Point
// for every move and the pen-up, one End after the pen-up. Points are in form coordinates and
// may lie outside the field. Today the strokes are inked into the field (whatever the inking
// switch, which governs the pen's trail elsewhere) and not kept; recognition will collect them
// here and set the field's text.
void HandwritingStrokeBegin(const Canvas& c, Form& form, size_t field, Point p);
void HandwritingStrokePoint(const Canvas& c, Form& form, size_t field, Point p);
void HandwritingStrokeEnd(const Canvas& c, Form& form, size_t field);

}  // namespace penlib
