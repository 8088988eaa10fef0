// The run-time part of the library state: opened afresh by LibOpen, ended by LibClose.
#include "penlib/ui/runtime.h"

#include "penlib/core/ops.h"

namespace penlib {

bool RuntimeIsOpen() {
  return Rt().open;
}

// A fresh blank panel in landscape, the display window over the whole screen as draw and
// active window, the system font current, inking on, no queued events.
void RuntimeOpen(const Config& config) {
  RuntimeClose();
  Runtime& rt = Rt();
  rt.backend = config.backend;
  // A spare row behind the last: a row read as a source may be read a byte past its end.
  rt.panel.assign(static_cast<size_t>(kPanelBytes + kPanelRowBytes), 0);
  rt.changed = kWholePanel;
  ParseFont(SystemFontData(), SystemFontSize(), rt.systemFont, nullptr);
  rt.fontData = SystemFontData();
  rt.font = rt.systemFont;
  rt.fonts[rt.fontData] = rt.systemFont;
  auto display = std::make_unique<Window>();
  display->bounds = Rect{0, 0, kPanelPixelsWide, kPanelPixelsHigh};
  rt.displayWindow = AddWindow(std::move(display));
  rt.drawWindow = rt.activeWindow = rt.displayWindow;
  if (rt.backend) rt.openedAt = rt.backend->NowMs();
  rt.open = true;
}

// Drops the display window, the run-time windows and buttons and every saved area; forms stay
// with the resource manager.
void RuntimeClose() {
  if (!Rt().open) return;
  for (Window* w : AllWindows()) {
    if (!w->form) RemoveWindow(w->handle);
  }
  Rt() = Runtime{};
  ForgetPenTrail();
}

}  // namespace penlib
