// The library's state: everything it holds between Install and Uninstall, in one object. The
// core keeps the host's configuration and the operations' code; each manager keeps its own part
// (its windows, its open files, its run-time state), which the core knows only as a part of
// some type, so no manager's records are named here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "penlib/core/abi.h"
#include "penlib/core/ops.h"
#include "penlib/penlib.h"

namespace penlib {

class LibraryState {
 public:
  Config config;
  uint8_t vector = 0;
  std::array<OpHandler, 256> handlers{};
  // The library's own font, which the call trace names "system font".
  const void* systemFont = nullptr;

  LibraryState() = default;
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;
  ~LibraryState();

  // The manager's part of type T, made (value-initialised) the first time it is asked for.
  template <typename T>
  T& Part() {
    const size_t slot = SlotOf<T>();
    if (slot < parts_.size() && parts_[slot]) {
      return static_cast<Holder<T>*>(parts_[slot].get())->value;
    }
    if (slot >= parts_.size()) parts_.resize(slot + 1);
    parts_[slot] = std::make_unique<Holder<T>>();
    return static_cast<Holder<T>*>(parts_[slot].get())->value;
  }

  // Drops the part of type T (it is made afresh when next asked for).
  template <typename T>
  void DropPart() {
    const size_t slot = SlotOf<T>();
    if (slot < parts_.size()) parts_[slot].reset();
  }

 private:
  struct PartBase {
    virtual ~PartBase() = default;
  };
  template <typename T>
  struct Holder : PartBase {
    T value{};
  };
  // Each part type's place among the parts, the same for every state object; given out when
  // the type is first asked for (a plain number, so that the look-up needs no guard).
  static constexpr size_t kNoSlot = static_cast<size_t>(-1);
  template <typename T>
  struct Slot {
    static inline size_t index = kNoSlot;
  };
  static size_t NewSlot();
  template <typename T>
  static size_t SlotOf() {
    size_t& index = Slot<T>::index;
    if (index == kNoSlot) index = NewSlot();
    return index;
  }
  std::vector<std::unique_ptr<PartBase>> parts_;
};

namespace library_detail {
extern LibraryState* current;
[[noreturn]] void NotInstalled();
}  // namespace library_detail

// The library's state, which exists from Install to Uninstall. Reaching it at any other time is
// a mistake of the caller: the library fault ("... the library is not installed") ends the
// process, so a call after Uninstall never finds a fresh library in place of the one removed.
inline LibraryState& Library() {
  LibraryState* state = library_detail::current;
  if (!state) library_detail::NotInstalled();
  return *state;
}
// Whether there is a library state (between Install and Uninstall).
bool HasLibrary();
// Makes a fresh state, dropping the one there was.
LibraryState& NewLibrary();
// Drops the state and every manager's part (Uninstall); nothing when there is none.
void DropLibrary();

// Ends the process with "pen-interface library fault: WHAT" on standard error and
// kLibraryFaultExitCode, standard output flushed first.
[[noreturn]] void LibraryFault(const char* what);

}  // namespace penlib
