// The window backend: shows the panel in a desktop window and takes the mouse, a touch screen
// or a stylus as the pen and the keyboard as the tablet's keys. The window system's headers stay
// in the source file.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/core/host_backend.h"
#include "host/core/live_file.h"
#include "host/core/script.h"
#include "host/core/view.h"

class SdlBackend : public HostBackend {
 public:
  struct Settings {
    int scale = 0;  // device pixels per panel pixel; 0: the largest that fits the screen
    // How the picture fills the window (host/core/view.h); unset: sharp when the window fills the
    // screen, whole numbers in a window that can be resized.
    std::optional<view::FitMode> fit;
    bool fullscreen = false;
    bool kiosk = false;    // fullscreen, no pointer, no close by the window manager
    bool pointer = false;  // kiosk: the pointer is shown all the same (a stand with a mouse)
    double speed = 1;      // how fast a script plays (2: twice as fast)
    std::string snapshotDir = ".";
    script::Script script;  // played in real time first, then the pen is the user's
    // Where the visit is written as a script (OpenRecording); null: nowhere.
    std::shared_ptr<LiveFile> recording;
    // In kiosk mode, whether F1 shows the key help, F7, F8, F9 turn the view and Ctrl+Alt+Q
    // ends the run.
    bool helpInKiosk = false;
    bool viewKeysInKiosk = false;
    bool quitKeysInKiosk = false;  // Ctrl+Alt+Q ends the run
  };

  // Null with a one-line message in `error` when no window can be opened.
  static std::unique_ptr<SdlBackend> Create(Settings settings, std::string& error);
  // The file for a recording, opened before the window: at once or refused, never through a
  // link, emptied, and readable by its owner only (it holds what the visitor wrote). Null with
  // the message in `error`.
  static std::shared_ptr<LiveFile> OpenRecording(const std::string& path, std::string& error);
  ~SdlBackend() override;

  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override;
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override;
  uint32_t NowMs() override;
  void SetView(int quarters) override;
  // The first time the library turns the page over while the view is upright, the title and
  // standard error say that F9 turns the view.
  void OrientationSet(int orientation) override;
  bool PollInput() override;

  view::Rotation rotation() const;
  // Where the picture lies in the window's drawable, in device pixels.
  view::Layout layout() const;
  // The window's title (it tells the view's turn, recording, replaying).
  std::string title() const;
  // How many times the picture was drawn into the window.
  long frames() const;
  // How the picture reaches the screen: "surface" (drawn by the processor into the window's
  // own surface) or "compose" (by a renderer), and what draws.
  std::string drawing() const;
  // Whether the key help (F1) is over the panel.
  bool helpShown() const;

  struct State;

 private:
  explicit SdlBackend(Settings settings);
  std::unique_ptr<State> s_;
};
