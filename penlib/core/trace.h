// The call trace: one line for each call (docs/trace-format.md), written by the call entry when
// the host wants a trace.
#pragma once

#include <string>

#include "formats/operations.h"
#include "machine/machine.h"
#include "penlib/core/abi.h"

namespace penlib {

// The word variable a call passes by address (FrmDeleteForm's form, RscGetResource's type) as
// it is before the call, shown in the line in place of what the operation leaves in it; "" when
// the operation takes none.
std::string TraceVariableBefore(const ops::OperationInfo& info, const Call& call);

// One trace line. Arguments that the operation writes (statuses, rectangles, texts, events) are
// shown as they are after the call; a word variable as it was before (`variableBefore`).
std::string TraceLine(const ops::OperationInfo& info, const Call& call,
                      const std::string& variableBefore, const machine::FarResult& result);

}  // namespace penlib
