// The library as a whole: installing it (a fresh library state with the table of every
// operation's code, the entry placed in the vector), opening and closing it for a program, and
// removing it again.
#include "penlib/core/library.h"

#include "penlib/core/ops.h"
#include "penlib/penlib.h"
#include "penlib/rsc/font.h"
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

void Install(uint8_t vector, const Config& config) {
  Uninstall();
  LibraryState& library = NewLibrary();
  library.vector = vector;
  library.config = config;
  library.systemFont = SystemFontData();
  library.handlers = HandlerTable();
  PlaceEntry(vector);
}

void Uninstall() {
  if (!HasLibrary()) return;
  RemoveEntry(Library().vector);
  // Every manager's part goes with the state: windows, forms, saved areas, open files.
  DropLibrary();
}

}  // namespace penlib
