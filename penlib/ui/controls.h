// How controls look: the form's push buttons, check boxes and touch areas, and the run-time
// buttons (drawn as push buttons). All texts in the library's 8 x 16 system font.
//
//   push button  white face, a one-pixel black frame with its corner pixels left out, the
//                caption centred; while the pen is inside, the face is inverted
//   check box    a 12 x 12 box with a one-pixel frame at (2, 2) of its bounds, a tick in it
//                when the value is 1, the text from x = 24; while the pen is inside, the box
//                is inverted
//   touch area   nothing drawn; while the pen is inside, its bounds are inverted
#pragma once

#include "penlib/ui/form.h"
#include "penlib/ui/runtime.h"

namespace penlib {

bool IsCheckBox(const FormControl& control);

// Draws the control as it looks at rest (a touch area: nothing), then inverted as while the pen
// is inside it when `inverted`.
void DrawFormControl(const Canvas& c, const FormControl& control, bool inverted);
// Draws a check box's box, with its tick when the value is 1.
void DrawCheckBox(const Canvas& c, const FormControl& control);
// Draws only the tick of a check box, into its box (white inside).
void DrawCheckBoxTick(const Canvas& c, const FormControl& control);
// The rectangle a drawn control paints at rest (its caption may reach past its bounds); empty
// for a touch area.
Rect ControlExtent(const FormControl& control);

// The feedback while the pen is inside: shown by one call, taken away by the next.
void ControlFeedback(const Canvas& c, const FormControl& control);
void PushButtonFeedback(const Canvas& c, const FormControl& control);

}  // namespace penlib
