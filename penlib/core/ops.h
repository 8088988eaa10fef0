// The library's operations by number: the list they are named in (formats/operations.h, with
// how their arguments read for the call trace) and the code that performs them.
#pragma once

#include <cstdint>

#include "formats/operations.h"
#include "penlib/core/abi.h"

namespace penlib {

using OpHandler = machine::FarResult (*)(const Call& call);

using ops::Op;

// The listed operation with that number (null when the number is not listed).
const ops::OperationInfo* FindOpInfo(uint8_t number);

// Installs the code of an operation; each manager registers its own operations.
void RegisterOp(Op op, OpHandler handler);
// The code of an operation, null when the library does not provide it.
OpHandler FindOp(uint8_t number);

// Places the library's 16-byte header at 9F00:0010 with the call entry at +2 and points the
// vector at it; RemoveEntry takes both away again.
void PlaceEntry(uint8_t vector);
void RemoveEntry(uint8_t vector);

// Exit code of the process when the program calls an operation the library does not provide.
constexpr int kLibraryFaultExitCode = 70;

}  // namespace penlib
