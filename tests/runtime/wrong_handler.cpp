// Handlers that must not build: the test builds this file once for each wrong handler and
// expects the build to fail with the library's own refusal (or, for an operation without code,
// the link to fail); built as it stands, it is a right handler.
#include <cstdint>

#include "penlib/core/ops.h"

namespace {

using penlib::Args;
using penlib::Op;

#if defined(ORSA_WRONG_NAME)
uint16_t Wrong(const Args<Op::FrmInitForm>& call) {
  return call.Get<"formId">();  // the list calls it resourceId
}
#elif defined(ORSA_WRONG_STATUS)
uint16_t Wrong(const Args<Op::FrmGetControlIndex>& call) {
  return *call.Status();  // FrmGetControlIndex has no status word
}
#else
[[maybe_unused]] uint16_t Right(const Args<Op::FrmInitForm>& call) {
  penlib::SetStatus(call.Status(), penlib::kOk);
  return call.Get<"resourceId">();
}
#endif

}  // namespace

#if defined(ORSA_WRONG_NAME) || defined(ORSA_WRONG_STATUS)
// Keeps the wrong handler in use, so that it is compiled.
auto* wrongHandler = &Wrong;
#endif
