// The one library state (library.h): made by Install, dropped by Uninstall, and a library fault
// when reached at any other time; the manager parts' slots. Used by every manager.
#include "penlib/core/library.h"

#include <unistd.h>

#include <cstdio>

namespace penlib {

namespace library_detail {

LibraryState* current = nullptr;

void NotInstalled() {
  LibraryFault("the library is called while it is not installed");
}

}  // namespace library_detail

LibraryState::~LibraryState() {
  // The parts go one by one, the last place first.
  while (!parts_.empty()) parts_.pop_back();
}

size_t LibraryState::NewSlot() {
  static size_t next = 0;
  return next++;
}

bool HasLibrary() {
  return library_detail::current != nullptr;
}

LibraryState& NewLibrary() {
  DropLibrary();
  library_detail::current = new LibraryState();
  return *library_detail::current;
}

void DropLibrary() {
  delete library_detail::current;
  library_detail::current = nullptr;
}

}  // namespace penlib

namespace penlib {

void LibraryFault(const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr, "pen-interface library fault: %s\n", what);
  std::fflush(stderr);
  ::_exit(kLibraryFaultExitCode);
}

}  // namespace penlib
