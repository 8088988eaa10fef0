#include "host/sdl_backend.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/png_writer.h"
#include "host/run_end.h"

namespace {

constexpr const char* kTitle = "Le Cafe Orsa";
// How long the window waits at most between looks at the signal flag.
constexpr uint32_t kPollSliceMs = 50;

bool Before(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) < 0;
}

}  // namespace

SdlBackend::SdlBackend(const Settings& settings)
    : settings_(settings),
      panel_(static_cast<size_t>(penlib::kPanelPixelsWide) * penlib::kPanelPixelsHigh, 0),
      player_(settings.script) {}

std::unique_ptr<SdlBackend> SdlBackend::Create(const Settings& settings, std::string& error) {
  std::unique_ptr<SdlBackend> b(new SdlBackend(settings));
  if (!b->Open(error)) return nullptr;
  return b;
}

bool SdlBackend::Open(std::string& error) {
  // The host handles SIGINT and SIGTERM itself; mouse events made up from touches are not
  // wanted, the touches come as finger events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  const char* how = "; to run without a display use --headless --script FILE";
  if (!SDL_getenv("SDL_VIDEODRIVER")) {
    // Only drivers that show something: never fall back to a picture nobody sees.
    std::string drivers;
    if (SDL_getenv("WAYLAND_DISPLAY")) drivers += "wayland,";
    if (SDL_getenv("DISPLAY")) drivers += "x11,";
    drivers += "KMSDRM";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") &&
        !SDL_getenv("WAYLAND_DISPLAY")) {
      error = std::string("no display to open a window on (DISPLAY is not set)") + how;
    } else {
      error = std::string("cannot open a window (") + SDL_GetError() + ")" + how;
    }
    return false;
  }
  int w = view::ViewWidth(rotation_) * settings_.scale;
  int h = view::ViewHeight(rotation_) * settings_.scale;
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (settings_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_ && window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!window_ || !renderer_) {
    error = std::string("cannot open a window (") + SDL_GetError() + ")" + how;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_StartTextInput();
  startTicks_ = SDL_GetTicks();
  if (!settings_.recordPath.empty()) recorder_ = std::make_unique<script::Recorder>();
  // Nothing is lost when the run ends from inside the library: the recording is written and
  // the window closed before the process goes.
  endHook_ = AddRunEndHook([this] {
    WriteRecording();
    SDL_Quit();
  });
  if (player_.Ended()) handedOver_ = true;
  Redraw();
  return true;
}

SdlBackend::~SdlBackend() {
  WriteRecording();
  RemoveRunEndHook(endHook_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlBackend::WriteRecording() {
  if (!recorder_ || recordingWritten_) return;
  recordingWritten_ = true;
  std::ofstream out(settings_.recordPath, std::ios::out | std::ios::trunc);
  out << "# Recorded pen and key input; play it with --script.\n" << recorder_->Text();
  out.flush();
  if (!out) NoteOutputFailure("cannot write the recording '" + settings_.recordPath + "'");
}

uint32_t SdlBackend::NowMs() {
  return SDL_GetTicks() - startTicks_;
}

view::Layout SdlBackend::layout() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return view::Fit(rotation_, w, h, INT_MAX);
}

void SdlBackend::Present(const uint8_t* panel) {
  std::memcpy(panel_.data(), panel, panel_.size());
  Redraw();
  Pump(SDL_GetTicks());
}

void SdlBackend::Redraw() {
  if (textureQuarters_ != rotation_.quarters) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 view::ViewWidth(rotation_), view::ViewHeight(rotation_));
    textureQuarters_ = rotation_.quarters;
  }
  view::Render(rotation_, panel_.data(), pixels_);
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(),
                    view::ViewWidth(rotation_) * static_cast<int>(sizeof(uint32_t)));
  view::Layout l = layout();
  SDL_Rect dst{l.left, l.top, view::ViewWidth(rotation_) * l.scale,
               view::ViewHeight(rotation_) * l.scale};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

void SdlBackend::Turn(int quarters) {
  bool wasSideways = rotation_.Sideways();
  rotation_.quarters = (rotation_.quarters + quarters) % 4;
  if (recorder_) recorder_->AddView(rotation_.quarters, NowMs());
  if (!settings_.fullscreen && wasSideways != rotation_.Sideways()) {
    // The window turns with the picture, at the asked scale where the screen has room.
    int vw = view::ViewWidth(rotation_);
    int vh = view::ViewHeight(rotation_);
    int scale = settings_.scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) == 0 &&
        usable.w > 0 && usable.h > 0) {
      scale = std::max(1, std::min({scale, usable.w / vw, usable.h / vh}));
    }
    SDL_SetWindowSize(window_, vw * scale, vh * scale);
  }
  Redraw();
}

void SdlBackend::Close() {
  if (recorder_) recorder_->AddClose(NowMs());
  EndRun(kExitWindowClosed);
}

void SdlBackend::Snapshot() {
  std::string name = NextNumberedSnapshotName(settings_.snapshotDir);
  std::string error;
  if (WriteSnapshot(settings_.snapshotDir, name, panel_.data(), error)) {
    std::fprintf(stderr, "cafe-orsa: wrote %s.png\n", name.c_str());
    if (recorder_) recorder_->AddSnapshot(name, NowMs());
  } else {
    std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
  }
}

void SdlBackend::PenAt(penlib::InputEvent::Type type, int windowX, int windowY, uint32_t ticks) {
  view::PanelPoint p = view::WindowToPanel(rotation_, layout(), windowX, windowY);
  if (type == penlib::InputEvent::Type::kPenMove && lastPen_ && lastPen_->x == p.x &&
      lastPen_->y == p.y) {
    return;
  }
  lastPen_ = p;
  if (!handedOver_) return;  // the script has the pen
  // A press that began while the script had the pen is not finished for the library.
  if (type == penlib::InputEvent::Type::kPenDown) {
    userPenDown_ = true;
  } else if (!userPenDown_) {
    return;
  } else if (type == penlib::InputEvent::Type::kPenUp) {
    userPenDown_ = false;
  }
  penlib::InputEvent e;
  e.type = type;
  e.x = p.x;
  e.y = p.y;
  queue_.push_back(Timed{e, ticks - startTicks_});
}

void SdlBackend::Key(int key, uint32_t ticks) {
  if (!handedOver_) return;
  penlib::InputEvent e;
  e.type = penlib::InputEvent::Type::kKey;
  e.key = key;
  queue_.push_back(Timed{e, ticks - startTicks_});
}

void SdlBackend::Handle(const SDL_Event& e) {
  using T = penlib::InputEvent::Type;
  switch (e.type) {
    case SDL_QUIT:
      Close();
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) Close();
      Redraw();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (mouseDown_ || finger_) break;
      mouseDown_ = true;
      PenAt(T::kPenDown, e.button.x, e.button.y, e.button.timestamp);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      PenAt(T::kPenMove, e.motion.x, e.motion.y, e.motion.timestamp);
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (!mouseDown_) break;
      mouseDown_ = false;
      PenAt(T::kPenUp, e.button.x, e.button.y, e.button.timestamp);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger points are fractions of the window; only the first finger down is the pen.
      if (mouseDown_) break;
      if (e.type == SDL_FINGERDOWN) {
        if (finger_) break;
        finger_ = e.tfinger.fingerId;
      } else if (!finger_ || *finger_ != e.tfinger.fingerId) {
        break;
      }
      int w = 0, h = 0;
      SDL_GetWindowSize(window_, &w, &h);
      int x = static_cast<int>(e.tfinger.x * static_cast<float>(w));
      int y = static_cast<int>(e.tfinger.y * static_cast<float>(h));
      T type = e.type == SDL_FINGERDOWN ? T::kPenDown
               : e.type == SDL_FINGERUP ? T::kPenUp
                                        : T::kPenMove;
      if (type == T::kPenUp) finger_.reset();
      PenAt(type, x, y, e.tfinger.timestamp);
      break;
    }
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_F9:
          Turn(2);
          break;
        case SDLK_F10:
          Turn(3);
          break;
        case SDLK_F11:
          Turn(1);
          break;
        case SDLK_F12:
          Snapshot();
          break;
        case SDLK_TAB:
          Key(penlib::kKeyTab, e.key.timestamp);
          break;
        case SDLK_BACKSPACE:
          Key(penlib::kKeyBackspace, e.key.timestamp);
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          Key(penlib::kKeyEnter, e.key.timestamp);
          break;
        case SDLK_ESCAPE:
          Key(penlib::kKeyEscape, e.key.timestamp);
          break;
        default:
          break;
      }
      break;
    case SDL_TEXTINPUT:
      for (const char* c = e.text.text; *c; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (ch >= 32 && ch <= 126) Key(ch, e.text.timestamp);
      }
      break;
    default:
      break;
  }
}

void SdlBackend::Pump(uint32_t untilTicks) {
  SDL_Event e;
  for (;;) {
    EndRunOnSignal();
    while (SDL_PollEvent(&e)) Handle(e);
    EndRunOnSignal();
    uint32_t now = SDL_GetTicks();
    if (!queue_.empty() || !Before(now, untilTicks)) return;
    uint32_t slice = std::min(untilTicks - now, kPollSliceMs);
    if (SDL_WaitEventTimeout(&e, static_cast<int>(slice))) Handle(e);
  }
}

bool SdlBackend::ScriptEvent(penlib::InputEvent& event, uint32_t deadline, bool& timedOut) {
  timedOut = false;
  if (!scriptClock_) scriptClock_ = SDL_GetTicks();
  while (!player_.Ended()) {
    // A wait, or the player's step before an event, is waited out in real time.
    bool atWait = player_.AtWait();
    script::Player::Item item;
    if (!atWait) item = player_.Peek();
    long needs = atWait                                            ? player_.WaitLeftMs()
                 : item.kind == script::Player::Item::Kind::kEvent ? script::kEventStepMs
                                                                   : 0;
    uint32_t due = *scriptClock_ + static_cast<uint32_t>(needs);
    uint32_t now = SDL_GetTicks();
    if (Before(now, due)) {
      Pump(Before(deadline, due) ? deadline : due);
      now = SDL_GetTicks();
      if (Before(now, due)) {
        if (!Before(now, deadline)) {
          timedOut = true;
          return false;
        }
        continue;
      }
    }
    scriptClock_ = due;
    if (atWait) {
      player_.PassWaits(needs);
      continue;
    }
    player_.Pop();
    switch (item.kind) {
      case script::Player::Item::Kind::kSnapshot: {
        std::string error;
        if (!WriteSnapshot(settings_.snapshotDir, item.name, panel_.data(), error)) {
          EndRun(kExitSnapshotFailed, "cafe-orsa: " + error);
        }
        if (recorder_) recorder_->AddSnapshot(item.name, NowMs());
        break;
      }
      case script::Player::Item::Kind::kView:
        Turn((item.quarters - rotation_.quarters + 4) % 4);
        break;
      case script::Player::Item::Kind::kClose:
        EndRun(kExitWindowClosed);
      case script::Player::Item::Kind::kEvent:
        if (recorder_) recorder_->Add(item.event, NowMs());
        event = item.event;
        return true;
    }
  }
  handedOver_ = true;
  queue_.clear();
  std::fprintf(stderr, "cafe-orsa: the script is played; the pen is yours\n");
  return false;
}

bool SdlBackend::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  uint32_t start = SDL_GetTicks();
  bool limited = timeoutMs >= 0;
  uint32_t deadline = start + static_cast<uint32_t>(limited ? timeoutMs : 0);
  if (!limited) deadline = start + 0x7FFFFFFFu;
  if (!handedOver_) {
    bool timedOut = false;
    if (ScriptEvent(event, deadline, timedOut)) return true;
    if (timedOut) return false;
  }
  for (;;) {
    if (!queue_.empty()) {
      Timed t = queue_.front();
      queue_.pop_front();
      if (recorder_) {
        recorder_->Add(t.event, t.timeMs);
      }
      event = t.event;
      return true;
    }
    uint32_t now = SDL_GetTicks();
    if (limited && !Before(now, deadline)) return false;
    Pump(limited ? deadline : now + 1000);
  }
}
