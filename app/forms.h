// Program-wide state of the application shell: the twelve forms, the page now shown, the two
// fonts and the start-up status.
#pragma once

#include "platform/api.h"

constexpr FormHandle kNoForm = 0xFFFF;

extern FormHandle introForm;
extern FormHandle instructionsForm;
extern FormHandle entreeForm;
extern FormHandle chickenForm;
extern FormHandle seafoodForm;
extern FormHandle beefForm;
extern FormHandle extrasForm;
extern FormHandle nutritionForm;
extern FormHandle checkForm;
extern FormHandle closingForm;
extern FormHandle calcForm;
extern FormHandle finalForm;

// The page now shown; kNoForm before the first page. Written only by ShowForm.
extern FormHandle currentForm;

extern FontPtr demoFont;
extern FontPtr previousFont;

extern const char* resourceFilePath;
extern ErrorWord startupStatus;
