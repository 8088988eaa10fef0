// The window table: windows and forms share one sequence of handles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "penlib/core/abi.h"
#include "penlib/ui/form.h"

namespace penlib {

// A window, or a form (a form is also a window).
struct Window {
  uint16_t handle = 0;
  Rect bounds;
  bool enabled = true;
  bool framed = false;
  std::unique_ptr<Form> form;  // set for forms
};

// Handles of windows and forms: one sequence.
uint16_t AddWindow(std::unique_ptr<Window> window);
Window* FindWindow(uint16_t handle);
Form* FindForm(uint16_t handle);
void RemoveWindow(uint16_t handle);
// Every window in handle order.
std::vector<Window*> AllWindows();

}  // namespace penlib
