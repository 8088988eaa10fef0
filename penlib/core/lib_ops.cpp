// Lib: opening and closing the library for a program.
#include "penlib/core/ops.h"
#include "penlib/core/state.h"
#include "penlib/penlib.h"

namespace penlib {

const Config& InstalledConfig();

namespace {

// The program passes 2 in CX: the version of the calling convention it speaks. The library
// answers with its own version.
constexpr uint16_t kLibraryVersion = 2;

// LibOpen() with CX = 2 -> the library's version, 2. Starts the run-time state afresh (blank
// panel, display window, system font, inking on, empty queue).
machine::FarResult LibOpen(const Call&) {
  RuntimeOpen(InstalledConfig());
  return WordResult(kLibraryVersion);
}

// LibClose() -> 0. Drops the run-time windows, buttons and saved areas and closes every
// resource file; forms stay until they are deleted.
machine::FarResult LibClose(const Call&) {
  RuntimeClose();
  ResourcesClose();
  return WordResult(0);
}

}  // namespace

void RegisterLibraryOps() {
  RegisterOp(Op::LibOpen, LibOpen);
  RegisterOp(Op::LibClose, LibClose);
}

}  // namespace penlib
