// The library as a whole: installing it (a fresh library state with the table of every
// operation's code, the entry placed in the vector), removing it again, and the pictures decoded
// for the process before it is installed.
#include "penlib/core/library.h"

#include "penlib/core/ops.h"
#include "penlib/penlib.h"
#include "penlib/rsc/font.h"
#include "penlib/rsc/resources.h"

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

bool PreparePictures(const char* path) {
  return rsc::PreparePictures(path);
}

}  // namespace penlib
