// Lines of the list of operations that the program's declarations (platform/api.h) do not
// follow: the test writes an entry from each and expects the build refused; the right line
// builds.
#include "platform/api.h"
#include "platform/entries.h"

#if defined(ORSA_WRONG_COUNT)
// FrmEraseForm with one argument more than its declaration takes.
#define ORSA_LINE(OP, ARG) \
  OP(0x2A, FrmEraseForm, kNone, ARG(kWord, form, "form"), ARG(kWord, extra, "extra"))
#elif defined(ORSA_WRONG_TYPE)
// WinEraseRectangle without the program's type for the rectangle the library only reads.
#define ORSA_LINE(OP, ARG) \
  OP(0x83, WinEraseRectangle, kNone, ARG(kRect, area, "area"), ARG(kWord, notUsed, "not used (0)"))
#else
#define ORSA_LINE(OP, ARG) OP(0x2A, FrmEraseForm, kNone, ARG(kWord, form, "form"))
#endif

ORSA_LINE(ORSA_API_ENTRY, ORSA_API_ARG)
