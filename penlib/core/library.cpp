#include "penlib/core/library.h"

namespace penlib {
namespace {

std::unique_ptr<LibraryState>& Current() {
  static std::unique_ptr<LibraryState> state;
  return state;
}

}  // namespace

LibraryState::~LibraryState() {
  // The parts go one by one, the last place first.
  while (!parts_.empty()) parts_.pop_back();
}

size_t LibraryState::NewSlot() {
  static size_t next = 0;
  return next++;
}

LibraryState& Library() {
  std::unique_ptr<LibraryState>& state = Current();
  if (!state) state = std::make_unique<LibraryState>();
  return *state;
}

LibraryState& NewLibrary() {
  DropLibrary();
  return Library();
}

void DropLibrary() {
  Current().reset();
}

}  // namespace penlib
