// The library's operations by number: name, how their arguments read (for the call trace) and
// the code that performs them.
#pragma once

#include <cstdint>

#include "penlib/core/abi.h"

namespace penlib {

using OpHandler = machine::FarResult (*)(const Call& call);

// Argument kinds, one letter each, in the listed order:
//   w word  i signed word  b byte  e ErrorWord address  r Rect address  d TextDescriptor address
//   t text address whose length is the next argument  z zero-terminated text  h address of a
//   handle variable  v event record address  c control record address  f font address
// Result kinds: '-' none, 'w' word, 'i' signed word, 'b' byte, 'p' far pointer.
struct OpInfo {
  uint8_t number;
  const char* name;
  const char* args;
  char result;
};

// The operations the library knows by name (null when the number has no name).
const OpInfo* FindOpInfo(uint8_t number);

// Installs the code of an operation; each manager registers its own operations.
void RegisterOp(uint8_t number, OpHandler handler);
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
