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

machine::FarResult LibOpen(const Call&) {
  RuntimeOpen(InstalledConfig());
  return WordResult(kLibraryVersion);
}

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
