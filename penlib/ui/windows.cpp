// The window table (windows.h): one sequence of handles for windows and forms, owned by the
// library state's window part; the form manager, the window operations and the event code look
// windows up here.
#include "penlib/ui/windows.h"

#include "penlib/core/library.h"

namespace penlib {
namespace {

struct WindowTable {
  std::map<uint16_t, std::unique_ptr<Window>> windows;
  uint16_t next = 1;
};

WindowTable& Table() {
  return Library().Part<WindowTable>();
}

}  // namespace

uint16_t AddWindow(std::unique_ptr<Window> window) {
  WindowTable& t = Table();
  // Handles are never 0 and never 0xFFFF (the program's "no form").
  while (t.next == 0 || t.next == kNotFound || t.windows.count(t.next)) ++t.next;
  uint16_t handle = t.next++;
  window->handle = handle;
  t.windows[handle] = std::move(window);
  return handle;
}

Window* FindWindow(uint16_t handle) {
  auto it = Table().windows.find(handle);
  return it == Table().windows.end() ? nullptr : it->second.get();
}

Form* FindForm(uint16_t handle) {
  Window* w = FindWindow(handle);
  return w ? w->form.get() : nullptr;
}

void RemoveWindow(uint16_t handle) {
  Table().windows.erase(handle);
}

std::vector<Window*> AllWindows() {
  std::vector<Window*> all;
  for (auto& [handle, window] : Table().windows) all.push_back(window.get());
  return all;
}

}  // namespace penlib
