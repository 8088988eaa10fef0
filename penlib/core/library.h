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
  bool installed = false;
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
LibraryState& Make();
}  // namespace library_detail

// The library's state; made when there is none (Install makes it afresh).
inline LibraryState& Library() {
  LibraryState* state = library_detail::current;
  return state ? *state : library_detail::Make();
}
// Makes a fresh state, dropping the one there was.
LibraryState& NewLibrary();
// Drops the state and every manager's part (Uninstall).
void DropLibrary();

}  // namespace penlib
