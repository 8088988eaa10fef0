// What the host's own backends offer beyond the library's contract: a view turn asked for by a
// script played from outside the backend (the kiosk's attract loop).
#pragma once

#include "penlib/backend.h"

class HostBackend : public penlib::Backend {
 public:
  // Turns the shown picture to `quarters` quarter turns clockwise; nothing without a window.
  virtual void SetView(int quarters) { (void)quarters; }
  // While a kiosk's visit is busy and asks for nothing: handles the window's own events (it
  // goes on drawing and answering) and tells whether pen or key input waits for the visit.
  virtual bool PollInput() { return false; }
};
