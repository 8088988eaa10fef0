// The program-wide variables that pages.h declares: the twelve form handles, the page shown and
// the two fonts.
#include "pages/pages.h"

FormHandle introForm = kNoForm;
FormHandle instructionsForm = kNoForm;
FormHandle entreeForm = kNoForm;
FormHandle chickenForm = kNoForm;
FormHandle seafoodForm = kNoForm;
FormHandle beefForm = kNoForm;
FormHandle extrasForm = kNoForm;
FormHandle nutritionForm = kNoForm;
FormHandle checkForm = kNoForm;
FormHandle closingForm = kNoForm;
FormHandle calcForm = kNoForm;
FormHandle finalForm = kNoForm;

FormHandle currentForm = kNoForm;

FontPtr demoFont = nullptr;
FontPtr previousFont = nullptr;
