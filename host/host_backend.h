// What the host's own backends offer beyond the library's contract: a view turn asked for by a
// script played from outside the backend (the kiosk's attract loop), and a word of what the
// library did with the display.
#pragma once

#include "penlib/backend.h"

class HostBackend : public penlib::Backend {
 public:
  // Turns the shown picture to `quarters` quarter turns clockwise; nothing without a window.
  virtual void SetView(int quarters) { (void)quarters; }
  // The library set the display's orientation (0 upright, 1 portrait, 2 turned over for the
  // left hand), as its call trace tells.
  virtual void NoteOrientation(int orientation) { (void)orientation; }
};
