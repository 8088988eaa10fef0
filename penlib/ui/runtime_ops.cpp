// The run-time managers: display, windows, drawing, fonts, forms, events and the pen.
#include "penlib/core/ops.h"
#include "penlib/penlib.h"

namespace penlib {

void RegisterRuntimeOps() {}

void RuntimeOpen(const Config&) {}

void RuntimeClose() {}

}  // namespace penlib
