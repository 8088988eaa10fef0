// The library as a whole: installing it (a fresh library state with the table of every
// operation's code, the entry placed in the vector) and removing it again.
#include "penlib/core/library.h"

#include "penlib/core/ops.h"
#include "penlib/penlib.h"
#include "penlib/rsc/font.h"

namespace penlib {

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
