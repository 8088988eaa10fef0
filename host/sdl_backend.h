// The window backend: shows the panel in a desktop window and takes the mouse, a touch screen
// or a stylus as the pen and the keyboard as the tablet's keys.
#pragma once

#include <SDL.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/script.h"
#include "host/view.h"
#include "penlib/backend.h"

class SdlBackend : public penlib::Backend {
 public:
  struct Settings {
    int scale = 2;
    bool fullscreen = false;
    std::string snapshotDir = ".";
    script::Script script;   // played in real time first, then the pen is the user's
    std::string recordPath;  // where to write what the user did; empty: nothing
  };

  // Null with a one-line message in `error` when no window can be opened.
  static std::unique_ptr<SdlBackend> Create(const Settings& settings, std::string& error);
  ~SdlBackend() override;

  void Present(const uint8_t* panel) override;
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override;
  uint32_t NowMs() override;

  view::Rotation rotation() const { return rotation_; }
  view::Layout layout() const;

 private:
  struct Timed {
    penlib::InputEvent event;
    uint32_t timeMs;
  };

  explicit SdlBackend(const Settings& settings);
  bool Open(std::string& error);
  // Handles the window's events until `untilTicks` or until user input is waiting.
  void Pump(uint32_t untilTicks);
  void Handle(const SDL_Event& e);
  void PenAt(penlib::InputEvent::Type type, int windowX, int windowY, uint32_t ticks);
  void Key(int key, uint32_t ticks);
  void Turn(int quarters);
  void Redraw();
  void Snapshot();
  [[noreturn]] void Close();
  void WriteRecording();
  // The next script step due, or false when the script is used up.
  bool ScriptEvent(penlib::InputEvent& event, uint32_t deadline, bool& timedOut);

  Settings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureQuarters_ = -1;
  view::Rotation rotation_;
  std::vector<uint8_t> panel_;
  std::vector<uint32_t> pixels_;
  std::deque<Timed> queue_;
  uint32_t startTicks_ = 0;
  bool mouseDown_ = false;
  bool userPenDown_ = false;  // a pen down was given to the library and not yet released
  std::optional<SDL_FingerID> finger_;
  std::optional<view::PanelPoint> lastPen_;
  // Script playing.
  script::Player player_;
  std::optional<uint32_t> scriptClock_;  // ticks at which the last script step happened
  bool handedOver_ = false;
  std::unique_ptr<script::Recorder> recorder_;
  bool recordingWritten_ = false;
  int endHook_ = 0;
};
