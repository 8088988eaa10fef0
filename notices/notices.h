// The notices of TELL ME MORE: a framed window over the page with a few lines about one feature
// of the tablet and a CONTINUE button of its own; modal until that button is selected.
#pragma once

#include "platform/api.h"

// Arrays of lines ended by a null pointer; an empty line still takes up a line.
extern const char* const introNotice[];
extern const char* const instructionsNotice[];
extern const char* const entreeNotice[];
extern const char* const menuPageNotice[];
extern const char* const extrasNotice[];
extern const char* const nutritionNotice[];
extern const char* const checkNotice[];

// The notice of the page whose form is given; nothing for a page without one.
void ShowPageNotice(FormHandle form);
// Shown with display and pen turned upright while the notice is open.
void ShowPortraitNotice(const char* const* lines);
// Shown in the orientation in force.
void ShowLandscapeNotice(const char* const* lines);
