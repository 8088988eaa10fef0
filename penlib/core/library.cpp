#include "penlib/core/library.h"

namespace penlib {

namespace library_detail {

LibraryState* current = nullptr;

LibraryState& Make() {
  if (!current) current = new LibraryState();
  return *current;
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

LibraryState& NewLibrary() {
  DropLibrary();
  return Library();
}

void DropLibrary() {
  delete library_detail::current;
  library_detail::current = nullptr;
}

}  // namespace penlib
