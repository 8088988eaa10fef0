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

// Registration by manager (called once by Install).
void RegisterLibraryOps();   // Lib: open and close
void RegisterResourceOps();  // Rsc and the form objects' data (Frm init/delete/get/set)
void RegisterRuntimeOps();   // display, windows, drawing, fonts, forms, events, pen

}  // namespace penlib

namespace penlib {

// Called by LibOpen and LibClose so each manager can set up and drop its state.
void RuntimeOpen(const struct Config& config);
void RuntimeClose();
void ResourcesClose();

// Exit code of the process when the program calls an operation the library does not provide.
constexpr int kLibraryFaultExitCode = 70;

}  // namespace penlib
