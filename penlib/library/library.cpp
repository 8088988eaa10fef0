// The library as a whole: installing it (a fresh library state with the table of every
// operation's code, the entry placed in the vector), opening and closing it for a program, and
// removing it again.
#include "penlib/core/library.h"

#include <array>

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

// Every listed operation's code, at its number: written from the list, so an operation without
// code does not link.
constexpr std::array<OpHandler, 256> kHandlers = [] {
  std::array<OpHandler, 256> handlers{};
#define ORSA_HANDLER_ENTRY(number, name, ...) handlers[number] = &Perform<Op::name, &handler::name>;
#define ORSA_HANDLER_NO_ARG(kind, name, meaning)
  ORSA_OPERATIONS(ORSA_HANDLER_ENTRY, ORSA_HANDLER_NO_ARG)
#undef ORSA_HANDLER_ENTRY
#undef ORSA_HANDLER_NO_ARG
  return handlers;
}();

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
  library.handlers = kHandlers;
  PlaceEntry(vector);
}

void Uninstall() {
  if (!HasLibrary()) return;
  RemoveEntry(Library().vector);
  // Every manager's part goes with the state: windows, forms, saved areas, open files.
  DropLibrary();
}

}  // namespace penlib
