// Calls that the link's call helper must refuse at compile time; the test builds this file once
// for each and expects the build to fail.
#include <cstdint>

#include "platform/call.h"

void WrongCall() {
  uint16_t status = 0;
#if defined(ORSA_WRONG_COUNT)
  platform_call::Invoke<ops::Op::FrmInitForm>(uint16_t{0x8000});  // the status is missing
#elif defined(ORSA_WRONG_KIND)
  platform_call::Invoke<ops::Op::FrmInitForm>(&status, &status);  // an address for the id
#else
  platform_call::Invoke<ops::Op::FrmInitForm>(uint16_t{0x8000}, &status);
#endif
}
