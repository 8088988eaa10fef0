// Lib: opening and closing the library for a program.
#include "penlib/core/library.h"
#include "penlib/core/ops.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/runtime.h"

namespace penlib {
namespace {

// The program passes 2 in CX: the version of the calling convention it speaks. The library
// answers with its own version.
constexpr uint16_t kLibraryVersion = 2;

}  // namespace

// LibOpen() with CX = 2 -> the library's version, 2. Starts the run-time state afresh (blank
// panel, display window, system font, inking on, empty queue).
uint16_t handler::LibOpen(const Args<Op::LibOpen>&) {
  RuntimeOpen(Library().config);
  return kLibraryVersion;
}

// LibClose() -> 0. Drops the run-time windows, buttons and saved areas and closes every
// resource file; forms stay until they are deleted.
uint16_t handler::LibClose(const Args<Op::LibClose>&) {
  RuntimeClose();
  rsc::CloseAll();
  return 0;
}

}  // namespace penlib
