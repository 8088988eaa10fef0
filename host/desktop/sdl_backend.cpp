// SdlBackend: the window opened at the largest scale that fits the screen, mouse, touch and
// stylus taken as the pen, a script played before the user has the pen, the window's own keys
// (help, turns, fullscreen, snapshots), the recording, X errors said and passed over, and a lost
// display turned into the host's own ending. Created by CreateBackend for a run with a window.
#include "host/desktop/sdl_backend.h"

#include <SDL.h>
#include <unistd.h>
#if ORSA_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/core/live_file.h"
#include "host/core/options.h"
#include "host/core/run_end.h"
#include "host/core/visitor_keys.h"
#include "host/desktop/overlay.h"
#include "host/desktop/sdl_present.h"
#include "host/desktop/snapshots.h"
#include "host/desktop/x_window.h"

namespace {

constexpr const char* kTitle = "Le Cafe Orsa";
// How long the window waits at most between looks at the signal flag.
constexpr uint32_t kPollSliceMs = 50;
// How long a notice (a written snapshot) stays in the title.
constexpr uint32_t kNoticeMs = 2500;
// How long the hint that F9 turns the view stays in the title.
constexpr uint32_t kHintMs = 10000;
// How often a kiosk looks whether its window is still shown, and how long it tries to show it
// again before the run ends.
constexpr uint32_t kWindowLookMs = 250;
constexpr uint32_t kWindowBackMs = 5000;
// The frame time when the display does not tell its refresh rate.
constexpr uint32_t kDefaultFrameMs = 16;

#if ORSA_X11
// An X server refuses a request with an error that leaves the connection as it was: the window
// a request names may be gone (another client or a window manager can destroy it at any time),
// a property may have changed. Xlib's default handler ends the process for any of these (exit
// code 1, half through shutting down). Here each kind of error, by request and error code, is
// said once on standard error and the run goes on; a lost connection ends it (OnDisplayLost).
//
// One such error is expected and not said: when input wakes SDL while it waits, SDL sends a
// wake-up message to its own window over a second connection to the X server. The server keeps
// no order between two connections, so when the window is closed at that moment the message
// may arrive after the window is gone (BadWindow on X_SendEvent), and the error is read only
// when SDL closes that connection as it quits.
//
// A kiosk's own window is watched (keptWindow): an error on it is its loss (another client
// destroyed it), which the window makes good by itself, and what the X server answers later
// requests on a window known lost is passed over too, without a word. So is any window a kiosk
// is told is not there (BadWindow: SDL asks about windows around its own, which go with it):
// a kiosk looks after its window itself.
std::mutex xErrorMutex;
unsigned long keptWindow = 0;
bool keptWindowFailed = false;  // a request on it was refused: it is looked at at once
std::set<unsigned long> lostWindows;
// While a lost window is let go and a new one made, SDL's requests on what was lost (the window,
// and what it looks up from it) are answered with errors that belong to the loss too.
bool makingWindowAgain = false;

int OnXError(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
  std::lock_guard<std::mutex> lock(xErrorMutex);
  if (keptWindow != 0 && (e->resourceid == keptWindow || e->error_code == BadWindow)) {
    keptWindowFailed = true;
    return 0;
  }
  if (lostWindows.count(e->resourceid) || makingWindowAgain) return 0;
  static std::set<std::pair<int, int>> said;
  if (!said.emplace(e->request_code, e->error_code).second) return 0;
  char error[128] = "";
  XGetErrorText(display, e->error_code, error, sizeof error);
  // Xlib's own names for its core requests; an extension's request goes by its two numbers.
  std::string request = std::to_string(e->request_code);
  if (e->request_code < 128) {
    char name[128] = "";
    XGetErrorDatabaseText(display, "XRequest", request.c_str(), "", name, sizeof name);
    if (name[0]) request += std::string(" ") + name;
  } else {
    request += " minor " + std::to_string(e->minor_code);
  }
  std::fprintf(stderr,
               "cafe-orsa: the X server refused a request (%s, request %s, resource 0x%lx); the "
               "run goes on\n",
               error, request.c_str(), e->resourceid);
  std::fflush(stderr);
  return 0;
}

// The connection to the X server is gone (the server ended, the network between went down):
// Xlib calls this and ends the process when it returns. The run ends here instead, with the
// host's own message and exit code, after the recording and the trace are written out; the
// window is not closed, there is nobody left to tell.
bool displayLost = false;

int OnDisplayLost(Display*) {
  displayLost = true;
  const char* name = SDL_getenv("DISPLAY");
  EndRun(kExitDisplayLost, std::string("the connection to the display '") + (name ? name : "") +
                               "' was lost; the run ends");
}

// Before SDL starts: SDL keeps the handler it finds and puts it back as it quits, before it
// closes its connections, which is when errors still on their way are read.
void HandleXErrorsBeforeSdl() {
  XSetErrorHandler(OnXError);
}

// After SDL has started on X: SDL's own handler, which puts the screen's mode back for a process
// about to end, is replaced; the process does not end.
void HandleXErrors() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) {
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnDisplayLost);
  }
}
// The kiosk's window from now on; the one before it, if any, is lost.
void KeepWindow(unsigned long id) {
  std::lock_guard<std::mutex> lock(xErrorMutex);
  if (keptWindow != 0) lostWindows.insert(keptWindow);
  keptWindow = id;
  keptWindowFailed = false;
}

void MakingWindowAgain(bool making) {
  std::lock_guard<std::mutex> lock(xErrorMutex);
  makingWindowAgain = making;
}

// Whether a request on the kept window was refused since the last look (then cleared).
bool KeptWindowFailed() {
  std::lock_guard<std::mutex> lock(xErrorMutex);
  bool failed = keptWindowFailed;
  keptWindowFailed = false;
  return failed;
}
#else
constexpr bool displayLost = false;
void HandleXErrorsBeforeSdl() {}
void HandleXErrors() {}
void KeepWindow(unsigned long) {}
void MakingWindowAgain(bool) {}
bool KeptWindowFailed() {
  return false;
}
#endif

bool Before(uint32_t a, uint32_t b) {
  return static_cast<int32_t>(a - b) < 0;
}

struct Timed {
  penlib::InputEvent event;
  uint64_t timeMs;  // since the backend started, on a clock that does not wrap
};

// Frees the handles SDL gives out, for their owners.
struct SdlFree {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
};

// Whether the user has a table of compose sequences of their own: named by XCOMPOSEFILE, or the
// file the input methods look for in their home ($XDG_CONFIG_HOME/XCompose, ~/.XCompose).
bool UserComposeTable() {
  if (SDL_getenv("XCOMPOSEFILE")) return true;
  const char* home = SDL_getenv("HOME");
  const char* config = SDL_getenv("XDG_CONFIG_HOME");
  std::vector<std::string> files;
  if (config && *config) files.push_back(std::string(config) + "/XCompose");
  if (home && *home) {
    files.push_back(std::string(home) + "/.config/XCompose");
    files.push_back(std::string(home) + "/.XCompose");
  }
  for (const std::string& f : files) {
    if (::access(f.c_str(), F_OK) == 0) return true;
  }
  return false;
}

// SDL's video and events, started by Start and quit when the owner goes.
class SdlLibrary {
 public:
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  ~SdlLibrary() {
    if (started_ && !displayLost) SDL_Quit();
  }
  bool Start() {
    // The input method SDL opens with the window system (X's own, or the compose table of
    // Wayland's keyboards) reads the locale's table of compose sequences, a few thousand of
    // them and 0.6 MB of the window's memory: it is given an empty one, unless the user has a
    // table of their own (docs/host.md, *Keys to the library*). Nothing the library acts on
    // (digits and '.') is ever composed; a dead key types its own character, and the key after
    // it its own.
    const bool emptyCompose = !UserComposeTable();
    if (emptyCompose) ::setenv("XCOMPOSEFILE", "/dev/null", 1);
    started_ = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (emptyCompose) ::unsetenv("XCOMPOSEFILE");
    return started_;
  }

 private:
  bool started_ = false;
};

// SDL's keys that are keys for the visitor (host/core/visitor_keys.h).
struct VisitorKeyMap {
  SDL_Keycode sym;
  VisitorKeyCode key;
};
constexpr VisitorKeyMap kVisitorKeyMap[] = {
    {SDLK_F1, VisitorKeyCode::kF1},        {SDLK_F6, VisitorKeyCode::kF6},
    {SDLK_PAUSE, VisitorKeyCode::kPause},  {SDLK_F7, VisitorKeyCode::kF7},
    {SDLK_F8, VisitorKeyCode::kF8},        {SDLK_F9, VisitorKeyCode::kF9},
    {SDLK_F11, VisitorKeyCode::kF11},      {SDLK_F12, VisitorKeyCode::kF12},
    {SDLK_RETURN, VisitorKeyCode::kEnter}, {SDLK_KP_ENTER, VisitorKeyCode::kEnter},
    {SDLK_q, VisitorKeyCode::kQ},
};

// The visitor's key a press is, or null.
const VisitorKey* VisitorKeyOf(const SDL_Keysym& keysym) {
  uint8_t mods = 0;
  if (keysym.mod & KMOD_ALT) mods |= kModAlt;
  if (keysym.mod & KMOD_CTRL) mods |= kModCtrl;
  for (const VisitorKeyMap& m : kVisitorKeyMap) {
    if (m.sym == keysym.sym) return FindVisitorKey(m.key, mods);
  }
  return nullptr;
}

// The keys that go to the library as key events besides the typed characters.
struct LibraryKey {
  SDL_Keycode sym;
  int key;
};
constexpr LibraryKey kLibraryKeys[] = {
    {SDLK_TAB, penlib::kKeyTab},       {SDLK_BACKSPACE, penlib::kKeyBackspace},
    {SDLK_RETURN, penlib::kKeyEnter},  {SDLK_KP_ENTER, penlib::kKeyEnter},
    {SDLK_ESCAPE, penlib::kKeyEscape},
};

}  // namespace

struct SdlBackend::State {
  explicit State(Settings s)
      : settings(std::move(s)), playing{script::Pacer(std::move(settings.script))} {}

  bool Open(std::string& error);
  // Open's steps: the window and its way of drawing, its size, screen saver and pointer, and
  // the recording's file.
  bool OpenWindow(std::string& error);
  void SetUpWindow();
  // The recording's file (opened before the window) gets its first line.
  void StartRecording();
  SDL_Window* Window() const { return screen.window.get(); }
  [[noreturn]] void Close(const std::string& message = {});
  // The time of an event's 32-bit stamp (just past, as SDL gives it) on the 64-bit clock since
  // the start, so that a recording keeps pauses of any length.
  uint64_t Since(uint32_t ticks) const {
    uint64_t now = SDL_GetTicks64();
    return now - static_cast<uint32_t>(static_cast<uint32_t>(now) - ticks) - startTicks64;
  }
  uint64_t Now64() const { return SDL_GetTicks64() - startTicks64; }
  // The visit's clock (what the library and the recording get): see VisitClock.
  uint64_t VisitNow() const { return VisitAt(Now64()); }
  uint64_t VisitAt(uint64_t real) const {
    if (!clock.followsReal) return clock.visit;
    return clock.visitAnchor + (real > clock.realAnchor ? real - clock.realAnchor : 0);
  }
  // SDL's ticks when the script's pace reaches visit time `visit`.
  uint32_t TicksAt(uint64_t visit) const {
    const uint64_t ahead = visit > clock.visitAnchor ? visit - clock.visitAnchor : 0;
    return static_cast<uint32_t>(
        startTicks64 + clock.realAnchor +
        static_cast<uint64_t>(std::llround(static_cast<double>(ahead) / clock.speed)));
  }
  // The visit time the script's pace has reached now.
  uint64_t PaceNow() const {
    const uint64_t real = Now64();
    return clock.visitAnchor +
           static_cast<uint64_t>(std::llround(
               static_cast<double>(real > clock.realAnchor ? real - clock.realAnchor : 0) *
               clock.speed));
  }
  // The script's pace starts again from here (at the start, after a pause).
  void AnchorPace() {
    clock.realAnchor = Now64();
    clock.visitAnchor = clock.visit;
  }
  // The script is over: the visit's clock goes on in real time from where it stands.
  void FollowRealTime() {
    if (clock.followsReal) return;
    clock.visitAnchor = clock.visit;
    clock.realAnchor = Now64();
    clock.followsReal = true;
  }
  void DrawableSize(int& w, int& h) const;
  float Density() const;
  view::Layout Layout() const;
  // Handles the window's events until `untilTicks` or until user input is waiting.
  void Pump(uint32_t untilTicks);
  void Handle(const SDL_Event& e);
  // The window's own events, the mouse and fingers as the pen, and the keys (the visitor's and
  // the library's).
  void HandleWindow(const SDL_Event& e);
  void HandleMouse(const SDL_Event& e);
  void HandleFinger(const SDL_TouchFingerEvent& f);
  void HandleKey(const SDL_KeyboardEvent& k);
  void Act(VisitorAction action);
  // A pen point at device pixel position x, y of the drawable (fractions allowed).
  void PenAt(penlib::InputEvent::Type type, double deviceX, double deviceY, uint32_t ticks,
             int reach = 0);
  int FingerReach() const;
  void PenAtWindowPoint(penlib::InputEvent::Type type, int windowX, int windowY, uint32_t ticks);
  void Key(int key, uint32_t ticks);
  void Queue(const Timed& t);
  void Turn(int quarters);
  view::StartScale FitScreen(int requested, float density) const;
  void SizeWindow();
  void FitFramedWindow();
  // Creates the window (hidden) and chooses how to draw in it; false with the reason.
  bool MakeWindow(std::string& error);
  // The kiosk's window hidden (minimised, unmapped) is shown again, full screen and on top; one
  // destroyed is made again; one that cannot be shown again within kWindowBackMs ends the run.
  void KeepWindowShown();
  void ShowWindowAgain();
  void MakeWindowAgain();
  // The window manager's frame around the window (top, left, bottom, right), as SDL knows it
  // once the window is shown, or as the window manager told it before.
  std::array<int, 4> Frame() const;
  void SetFullscreen(bool full);
  void KeepOnScreen();
  void ToggleFullscreen();
  void MaybeDraw();
  void Draw();
  void Snapshot();
  void ShowKeyHelp();
  void CloseKeyHelp();
  bool HandleWhileHelpShown(const SDL_Event& e);
  void ComposeHelp();
  // The panel as the window shows it: with the key help over it while it is open.
  const uint8_t* Source() const { return help.shown ? help.composed.data() : screen.panel.data(); }
  KeyRules Rules() const {
    return KeyRules{settings.kiosk, settings.helpInKiosk, settings.viewKeysInKiosk,
                    settings.quitKeysInKiosk};
  }
  void UpdateTitle();
  void WriteRecording();
  void FlushRecording(bool all);
  // The script's next input event within what is left of the library's limit (`budgetMs`,
  // negative for none; what is left goes back there).
  bool ScriptEvent(penlib::InputEvent& event, long& budgetMs, bool& timedOut);

  Settings settings;
  // When the backend started, on SDL's 32-bit and 64-bit clocks.
  uint32_t startTicks = 0;
  uint64_t startTicks64 = 0;

  // The visit's clock, in milliseconds since the backend started. While a script plays it is
  // the script's own time, as the headless player's virtual clock is: each step comes at the
  // time it was due, and the library's limits pass as the script's waits do, whatever the
  // machine's pace and whatever the speed; real time only paces it, `speed` times as fast as
  // written (and it stands still while the replay is paused). So a replay at any speed is the
  // visit a headless run plays, the library's own timing (a hand-written entry's pause) and a
  // recording's times included. Once the script is over the clock follows real time from there.
  struct VisitClock {
    double speed = 1;
    bool followsReal = false;
    uint64_t visit = 0;       // while the script plays
    uint64_t sleepingTo = 0;  // while a script's sleep goes on: where it ends
    bool paced = false;       // the pace has started (when the library first waits)
    // The real time (since the start) at which the visit time visitAnchor came.
    uint64_t realAnchor = 0, visitAnchor = 0;
  } clock;

  // The window and how the picture reaches it. SDL is quit after every handle is freed.
  struct Screen {
    SdlLibrary sdl;
    std::unique_ptr<SDL_Window, SdlFree> window;
    std::unique_ptr<SDL_Cursor, SdlFree> cursor;
    std::unique_ptr<Presenter> presenter;
    int scale = 1;               // device pixels per panel pixel the window is sized for
    std::array<int, 4> frame{};  // the frame the window manager told before the window was shown
    view::Rotation rotation;
    // The panel as last presented, packed.
    std::vector<uint8_t> panel = std::vector<uint8_t>(penlib::kPanelBytes, 0);
    penlib::PanelRect dirty;  // what was presented since the window last drew
    bool drawAll = true;
    uint32_t lastFrame = 0;
    uint32_t frameMs = kDefaultFrameMs;
    long frames = 0;
    // A kiosk's look at its window: when it looked last, since when the window is not shown.
    uint32_t lookedAt = 0;
    std::optional<uint32_t> missingSince;
  } screen;

  // The mouse, a finger or a stylus as the pen, and the keys: what the user did, queued for
  // the library.
  struct Input {
    std::deque<Timed> queue;
    bool mouseDown = false;
    bool userPenDown = false;  // a pen down was given to the library and not yet released
    std::optional<SDL_FingerID> finger;
    std::optional<view::PanelPoint> lastPen;
  } input;

  // A script played before the pen is the user's.
  struct Playing {
    script::Pacer pacer;  // on SDL's ticks
    bool handedOver = false;
  } playing;

  // The visit written as a script.
  struct Recording {
    std::unique_ptr<script::Recorder> recorder;
    std::shared_ptr<LiveFile> file;  // written as it goes
    uint32_t flushedAt = 0;
    bool written = false;
    int endHook = 0;
  } recording;

  // The key help over the panel (F1): `composed` is the panel with it.
  struct Help {
    bool shown = false;
    std::vector<uint8_t> composed;
    bool swallowText = false;  // the text of the key that closed the help
  } help;

  // What the title tells for a while.
  struct Notices {
    std::string text;
    uint32_t until = 0;
    std::string shownTitle;
    bool turnHinted = false;
  } notices;
};

SdlBackend::SdlBackend(Settings settings) : s_(std::make_unique<State>(std::move(settings))) {}

std::shared_ptr<LiveFile> SdlBackend::OpenRecording(const std::string& path, std::string& error) {
  auto file = std::make_shared<LiveFile>();
  std::string why;
  if (!file->Open(path, {.truncate = true, .mode = 0600}, why)) {
    error = "cannot write the recording '" + path + "': " + why;
    return nullptr;
  }
  return file;
}

std::unique_ptr<SdlBackend> SdlBackend::Create(Settings settings, std::string& error) {
  std::unique_ptr<SdlBackend> b(new SdlBackend(std::move(settings)));
  if (!b->s_->Open(error)) return nullptr;
  return b;
}

namespace {

// What a window that cannot open tells to do instead.
constexpr const char* kWithoutDisplay = "; to run without a display use --headless --script FILE";

// SDL's hints, set before it starts.
void SetSdlHints(bool kiosk) {
  // The host handles SIGINT and SIGTERM itself; mouse events made up from touches are not
  // wanted, the touches come as finger events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The tap that brings the window to the front is the pen's too.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A window on a desktop lets the screen blank as the desktop's settings say; a kiosk keeps
  // it awake (SDL_DisableScreenSaver in Open).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, kiosk ? "0" : "1");
  if (!SDL_getenv("SDL_VIDEODRIVER")) {
    // Only drivers that show something: never fall back to a picture nobody sees.
    std::string drivers;
    if (SDL_getenv("WAYLAND_DISPLAY")) drivers += "wayland,";
    if (SDL_getenv("DISPLAY")) drivers += "x11,";
    drivers += "KMSDRM";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
}

// Why SDL's video did not start, as the user can mend it.
std::string NoVideo() {
  const char* display = SDL_getenv("DISPLAY");
  if (!SDL_getenv("SDL_VIDEODRIVER") && !display && !SDL_getenv("WAYLAND_DISPLAY")) {
    return std::string("no display to open a window on (DISPLAY is not set)") + kWithoutDisplay;
  }
  if (!SDL_getenv("SDL_VIDEODRIVER") && display && !SDL_getenv("WAYLAND_DISPLAY")) {
    return std::string("cannot open the display '") + display + "' that DISPLAY names (" +
           SDL_GetError() + ")" + kWithoutDisplay;
  }
  return std::string("cannot open a window (") + SDL_GetError() + ")" + kWithoutDisplay;
}

}  // namespace

bool SdlBackend::State::Open(std::string& error) {
  SetSdlHints(settings.kiosk);
  HandleXErrorsBeforeSdl();
  if (!screen.sdl.Start()) {
    error = NoVideo();
    return false;
  }
  HandleXErrors();
  if (!OpenWindow(error)) return false;  // what was opened goes with the backend
  SetUpWindow();
  startTicks64 = SDL_GetTicks64();
  startTicks = static_cast<uint32_t>(startTicks64);
  clock.speed = settings.speed > 0 ? settings.speed : 1;
  StartRecording();
  // Nothing is lost when the run ends from inside the library: the recording is written and
  // the window closed before the process goes.
  recording.endHook = AddRunEndHook([this] {
    // A run cut from outside (a signal, the display lost) ends its recording with `close` where
    // it was cut, so that the recording plays back to the same point and ends there with exit
    // code 0; a window closed has said `close` already.
    const int code = RunEndCode();
    if (recording.recorder && !recording.written &&
        (code == kExitSighup || code == kExitSigint || code == kExitSigterm ||
         code == kExitDisplayLost)) {
      recording.recorder->AddClose(VisitNow());
    }
    WriteRecording();
    if (!displayLost) SDL_Quit();
  });
  if (playing.pacer.Ended()) {
    playing.handedOver = true;
    FollowRealTime();
  }
  UpdateTitle();
  Draw();
  return true;
}

bool SdlBackend::State::OpenWindow(std::string& error) {
  // The window opens at the largest scale up to the asked one that fits the screen, and is
  // sized again once it is shown (its frame, a screen of more than one device pixel a point).
  screen.scale = FitScreen(settings.scale, 1).scale;
  std::string why;
  if (!MakeWindow(why)) {
    error = "cannot open a window (" + why + ")" + kWithoutDisplay;
    return false;
  }
  if (!settings.kiosk && !settings.fullscreen && x_window::AskFrame(Window(), screen.frame)) {
    // Sized to the frame before it is shown, so that it never shows larger.
    FitFramedWindow();
    SDL_SetWindowPosition(Window(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  SDL_ShowWindow(Window());
  return true;
}

void SdlBackend::State::SetUpWindow() {
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(Window())), &mode) == 0 &&
      mode.refresh_rate > 0) {
    screen.frameMs = static_cast<uint32_t>(std::max(1, 1000 / mode.refresh_rate));
  }
  SDL_SetWindowMinimumSize(Window(), view::ViewWidth(screen.rotation),
                           view::ViewHeight(screen.rotation));
  if (!settings.kiosk && !settings.fullscreen) FitFramedWindow();
  if (settings.scale > 0 && screen.scale < settings.scale) {
    std::fprintf(stderr,
                 "cafe-orsa: --scale %d does not fit the screen; the window opens at scale %d\n",
                 settings.scale, screen.scale);
  }
  if (settings.kiosk || settings.fullscreen) SetFullscreen(true);
  if (settings.kiosk) SDL_DisableScreenSaver();
  if (settings.kiosk && !settings.pointer) {
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    screen.cursor.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR));
    if (screen.cursor) SDL_SetCursor(screen.cursor.get());
  }
  if (settings.kiosk) KeepWindow(x_window::Id(Window()));
  SDL_StartTextInput();
}

void SdlBackend::State::StartRecording() {
  if (!settings.recording) return;
  recording.recorder = std::make_unique<script::Recorder>();
  recording.file = settings.recording;
  recording.file->Append("# Recorded pen and key input; play it with --script.\n");
  recording.file->Flush();
}

void SdlBackend::State::DrawableSize(int& w, int& h) const {
  screen.presenter->DrawableSize(w, h);
}

float SdlBackend::State::Density() const {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(Window(), &ww, &wh);
  DrawableSize(pw, ph);
  if (ww <= 0 || pw <= 0) return 1;
  return static_cast<float>(pw) / static_cast<float>(ww);
}

view::StartScale SdlBackend::State::FitScreen(int requested, float density) const {
  // The largest scale up to the asked one that fits the screen's usable area less the window's
  // frame (when the window system tells it).
  SDL_Rect usable{0, 0, 0, 0};
  const auto [top, left, bottom, right] = Frame();
  int display = Window() ? std::max(0, SDL_GetWindowDisplayIndex(Window())) : 0;
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    return view::StartScale{requested > 0 ? requested : 2, false};
  }
  return view::FitScale(screen.rotation, requested,
                        static_cast<int>(static_cast<float>(usable.w - left - right) * density),
                        static_cast<int>(static_cast<float>(usable.h - top - bottom) * density));
}

std::array<int, 4> SdlBackend::State::Frame() const {
  std::array<int, 4> f{};
  if (Window() && SDL_GetWindowBordersSize(Window(), &f[0], &f[1], &f[2], &f[3]) == 0 &&
      (f[0] || f[1] || f[2] || f[3])) {
    return f;
  }
  return screen.frame;
}

bool SdlBackend::State::MakeWindow(std::string& error) {
  screen.window.reset(
      SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       view::ViewWidth(screen.rotation) * screen.scale,
                       view::ViewHeight(screen.rotation) * screen.scale,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
  if (!Window()) {
    error = SDL_GetError();
    return false;
  }
  // Composed by the graphics hardware, or drawn by the processor where there is none. Trying a
  // renderer may make the window system's window again (one OpenGL can draw in), so the window
  // is shown only once the way of drawing is chosen: the window a visitor or a window manager
  // meets, and may close, is the one that stays.
  screen.presenter = std::make_unique<Presenter>();
  if (!screen.presenter->Open(Window(), error)) {
    screen.presenter.reset();
    return false;
  }
  screen.drawAll = true;
  return true;
}

void SdlBackend::State::KeepWindowShown() {
  const uint32_t now = SDL_GetTicks();
  const bool failed = KeptWindowFailed();
  if (!failed && Before(now, screen.lookedAt + kWindowLookMs)) return;
  screen.lookedAt = now;
  x_window::State state = x_window::StateOf(Window());
  if (state == x_window::State::kUnknown) {
    // Another window system: what SDL knows of it.
    const uint32_t flags = SDL_GetWindowFlags(Window());
    state = flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED) ? x_window::State::kHidden
                                                               : x_window::State::kShown;
  }
  if (state == x_window::State::kShown) {
    screen.missingSince.reset();
    return;
  }
  if (!screen.missingSince) {
    screen.missingSince = now;
    std::fprintf(stderr, "cafe-orsa: the window was %s; %s\n",
                 state == x_window::State::kGone ? "destroyed by another client"
                                                 : "hidden (minimised or unmapped)",
                 state == x_window::State::kGone ? "a new one opens" : "it is shown again");
    std::fflush(stderr);
  } else if (!Before(now, *screen.missingSince + kWindowBackMs)) {
    EndRun(kExitWindowLost, "the window could not be shown again within " +
                                std::to_string(kWindowBackMs / 1000) + " s; the run ends");
  }
  if (state == x_window::State::kGone) {
    MakeWindowAgain();
  } else {
    ShowWindowAgain();
  }
}

void SdlBackend::State::ShowWindowAgain() {
  if (x_window::Id(Window()) != 0) {
    // Mapped again by the window's own request: SDL's showing waits for the map, which a
    // window manager may make late or never.
    x_window::ShowAgain(Window());
  } else {
    SDL_RestoreWindow(Window());
    SDL_ShowWindow(Window());
  }
  SDL_RaiseWindow(Window());
  SetFullscreen(true);
}

void SdlBackend::State::MakeWindowAgain() {
  // The lost window's handles go (what the X server answers about them is passed over), and a
  // new window is made as the first was.
  KeepWindow(0);
  MakingWindowAgain(true);
  screen.presenter.reset();
  x_window::BeforeLettingGo(Window());
  screen.window.reset();
  std::string error;
  if (!MakeWindow(error)) {
    MakingWindowAgain(false);
    EndRun(kExitWindowLost, "no new window could be opened (" + error + "); the run ends");
  }
  SetFullscreen(true);
  SDL_ShowWindow(Window());
  SDL_RaiseWindow(Window());
  if (!settings.pointer) SDL_ShowCursor(SDL_DISABLE);
  notices.shownTitle.clear();
  UpdateTitle();
  x_window::Sync(Window());  // the answers to all of it are in
  MakingWindowAgain(false);
  KeepWindow(x_window::Id(Window()));
}

void SdlBackend::State::FitFramedWindow() {
  // A window manager frames the window only once it is shown, and a screen's density is known
  // then: the window takes the largest whole scale up to its own that fits the usable area
  // (the screen less the desktop's panels) less that frame, and is kept inside it.
  const float d = Density();
  const view::StartScale framed = FitScreen(screen.scale, d);
  if (framed.scale != screen.scale || d != 1) {
    screen.scale = framed.scale;
    SizeWindow();
  }
  KeepOnScreen();
}

void SdlBackend::State::SizeWindow() {
  // The window is never smaller than the picture at one device pixel a panel pixel, and turns
  // at the scale it opened at, lowered where the screen has no room.
  float d = Density();
  int vw = view::ViewWidth(screen.rotation);
  int vh = view::ViewHeight(screen.rotation);
  SDL_SetWindowMinimumSize(Window(), static_cast<int>(std::ceil(static_cast<float>(vw) / d)),
                           static_cast<int>(std::ceil(static_cast<float>(vh) / d)));
  view::StartScale fit = FitScreen(screen.scale, d);
  SDL_SetWindowSize(Window(), static_cast<int>(static_cast<float>(vw * fit.scale) / d),
                    static_cast<int>(static_cast<float>(vh * fit.scale) / d));
  screen.drawAll = true;
}

SdlBackend::~SdlBackend() {
  s_->WriteRecording();
  RemoveRunEndHook(s_->recording.endHook);
  // The state's handles are freed as it goes, SDL quit after them.
}

void SdlBackend::State::WriteRecording() {
  if (!recording.recorder || recording.written) return;
  recording.written = true;
  FlushRecording(true);
  recording.file->Close();
}

void SdlBackend::State::FlushRecording(bool all) {
  // The lines no later input can change go to the file at least every second; at the end,
  // the rest (a pen still down ends with its down and move lines).
  if (!recording.recorder || recording.written != all) return;
  if (!all && Before(SDL_GetTicks(), recording.flushedAt + 1000)) return;
  recording.flushedAt = SDL_GetTicks();
  recording.file->Append(recording.recorder->TakeSettled());
  if (all) recording.file->Append(recording.recorder->Text());
  if (!recording.file->Flush()) {
    NoteOutputFailure("cannot write the recording '" + recording.file->path() +
                      "': " + recording.file->error());
  }
}

uint32_t SdlBackend::NowMs() {
  return static_cast<uint32_t>(s_->VisitNow());
}

view::Rotation SdlBackend::rotation() const {
  return s_->screen.rotation;
}

view::Layout SdlBackend::layout() const {
  return s_->Layout();
}

std::string SdlBackend::title() const {
  return SDL_GetWindowTitle(s_->Window());
}

long SdlBackend::frames() const {
  return s_->screen.frames;
}

std::string SdlBackend::drawing() const {
  const Presenter& p = *s_->screen.presenter;
  return std::string(p.drawing() == Presenter::Drawing::kSurface ? "surface" : "compose") + " (" +
         p.what() + ")";
}

view::Layout SdlBackend::State::Layout() const {
  // The renderer's real output (a fullscreen window without a window manager, a high-density
  // screen), not the size the window asked for.
  int w = 0, h = 0;
  DrawableSize(w, h);
  // Unless --fit says, sharp scaling fills a screen, a window that can be resized keeps whole
  // numbers; --scale N keeps N, but for --fit sharp, where it is only the window's first size.
  bool full = settings.kiosk || (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  view::FitMode mode = settings.fit ? *settings.fit
                       : full       ? view::FitMode::kSharp
                                    : view::FitMode::kInteger;
  bool sharpAsked = settings.fit == view::FitMode::kSharp;
  return view::Fit(screen.rotation, w, h, mode, sharpAsked ? 0 : settings.scale);
}

void SdlBackend::Present(const uint8_t* panel, const penlib::PanelRect& changed) {
  State& s = *s_;
  penlib::CopyPanelRect(panel, s.screen.panel.data(), changed);
  if (s.help.shown) s.ComposeHelp();
  // What changed since the window last drew; drawn at the next frame.
  s.screen.dirty.Add(changed);
  s.Pump(SDL_GetTicks());
}

void SdlBackend::State::MaybeDraw() {
  bool wanted = screen.drawAll || !screen.dirty.Empty();
  if (wanted && !Before(SDL_GetTicks(), screen.lastFrame + screen.frameMs)) Draw();
}

void SdlBackend::State::Draw() {
  const penlib::PanelRect& d = screen.dirty;
  screen.presenter->Draw(Source(), screen.rotation, Layout(),
                         view::Rect{d.x0, d.y0, d.Width(), d.Height()}, screen.drawAll);
  ++screen.frames;
  screen.lastFrame = SDL_GetTicks();
  screen.drawAll = false;
  screen.dirty = penlib::PanelRect{};
}

void SdlBackend::OrientationSet(int orientation) {
  State& s = *s_;
  if (orientation != 2 || s.notices.turnHinted || s.settings.kiosk ||
      s.screen.rotation.quarters == 2) {
    return;
  }
  s.notices.turnHinted = true;
  std::fprintf(stderr,
               "cafe-orsa: the page is turned over for the left hand; F9 turns the view upright\n");
  s.notices.text = "page turned over for the left hand: F9 turns the view";
  s.notices.until = SDL_GetTicks() + kHintMs;
  s.UpdateTitle();
}

void SdlBackend::SetView(int quarters) {
  s_->Turn((quarters - s_->screen.rotation.quarters + 4) % 4);
}

void SdlBackend::State::Turn(int quarters) {
  if (quarters % 4 == 0) return;
  bool wasSideways = screen.rotation.Sideways();
  screen.rotation.quarters = (screen.rotation.quarters + quarters) % 4;
  if (recording.recorder) recording.recorder->AddView(screen.rotation.quarters, VisitNow());
  if (notices.turnHinted && notices.text.find("F9") != std::string::npos) notices.text.clear();
  if (!(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) &&
      wasSideways != screen.rotation.Sideways()) {
    SizeWindow();  // the window turns with the picture
    KeepOnScreen();
  }
  if (help.shown) ComposeHelp();  // upright in the turned view
  screen.drawAll = true;
  UpdateTitle();
  Draw();
}

void SdlBackend::State::KeepOnScreen() {
  // A window that has turned may reach past the screen's usable area: moved back inside it
  // (its frame included), as little as it takes.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(Window())), &usable) != 0) {
    return;
  }
  const auto [top, left, bottom, right] = Frame();
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(Window(), &x, &y);
  SDL_GetWindowSize(Window(), &w, &h);
  int nx = std::max(usable.x + left, std::min(x, usable.x + usable.w - right - w));
  int ny = std::max(usable.y + top, std::min(y, usable.y + usable.h - bottom - h));
  if (nx != x || ny != y) SDL_SetWindowPosition(Window(), nx, ny);
}

void SdlBackend::State::SetFullscreen(bool full) {
  if (full) {
    // Without a window manager nobody else makes the window as big as the screen.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(Window())), &bounds) == 0) {
      SDL_SetWindowMinimumSize(Window(), 1, 1);
      SDL_SetWindowPosition(Window(), bounds.x, bounds.y);
      SDL_SetWindowSize(Window(), bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(Window(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(Window(), 0);
    SizeWindow();
    SDL_SetWindowPosition(Window(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  screen.drawAll = true;
}

void SdlBackend::State::ToggleFullscreen() {
  SetFullscreen(!(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP));
}

void SdlBackend::State::Close(const std::string& message) {
  if (recording.recorder) recording.recorder->AddClose(VisitNow());
  EndRun(kExitWindowClosed, message);
}

void SdlBackend::State::Snapshot() {
  std::string name = NextNumberedSnapshotName(settings.snapshotDir);
  std::string error;
  if (WriteSnapshot(settings.snapshotDir, name, screen.panel.data(), error)) {
    std::string file = settings.snapshotDir + "/" + name + ".png";
    std::fprintf(stderr, "cafe-orsa: wrote %s\n", file.c_str());
    notices.text = "wrote " + file;
    if (recording.recorder) recording.recorder->AddSnapshot(name, VisitNow());
  } else {
    std::fprintf(stderr, "cafe-orsa: %s\n", error.c_str());
    notices.text = "no snapshot written";
  }
  notices.until = SDL_GetTicks() + kNoticeMs;
  UpdateTitle();
}

void SdlBackend::State::ShowKeyHelp() {
  // Drawn by the window itself over the panel: the window goes on drawing and answering, and
  // the library goes on running below it.
  help.shown = true;
  ComposeHelp();
  screen.drawAll = true;
}

void SdlBackend::State::ComposeHelp() {
  help.composed = screen.panel;
  overlay::DrawBox(screen.rotation, VisitorKeysHelp(Rules()), help.composed.data());
}

void SdlBackend::State::CloseKeyHelp() {
  help.shown = false;
  screen.drawAll = true;
}

bool SdlBackend::State::HandleWhileHelpShown(const SDL_Event& e) {
  // Any key or touch closes the help, and goes no further (the rest of that press and the
  // key's text neither).
  switch (e.type) {
    case SDL_KEYDOWN: {
      const VisitorKey* key = VisitorKeyOf(e.key.keysym);
      if (key && key->action == VisitorAction::kEndRun && Allowed(*key, Rules())) Act(key->action);
      CloseKeyHelp();
      help.swallowText = true;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;
      CloseKeyHelp();
      return true;
    case SDL_FINGERDOWN:
      CloseKeyHelp();
      return true;
    default:
      return false;
  }
}

void SdlBackend::State::UpdateTitle() {
  std::string t = kTitle;
  if (screen.rotation.quarters != 0) {
    t += " - view turned " + std::to_string(screen.rotation.Degrees());
  }
  if (!playing.handedOver) t += playing.pacer.paused() ? " - replay paused" : " - replaying";
  if (recording.recorder) t += " - recording";
  if (!notices.text.empty()) {
    if (Before(SDL_GetTicks(), notices.until)) {
      t += " - " + notices.text;
    } else {
      notices.text.clear();
    }
  }
  if (!settings.kiosk) t += " - F1: keys";
  if (t != notices.shownTitle) {
    SDL_SetWindowTitle(Window(), t.c_str());
    notices.shownTitle = t;
  }
}

void SdlBackend::State::PenAtWindowPoint(penlib::InputEvent::Type type, int windowX, int windowY,
                                         uint32_t ticks) {
  // The middle of the window point, in device pixels.
  double d = Density();
  PenAt(type, (windowX + 0.5) * d, (windowY + 0.5) * d, ticks);
}

void SdlBackend::State::PenAt(penlib::InputEvent::Type type, double deviceX, double deviceY,
                              uint32_t ticks, int reach) {
  view::PanelPoint p = view::DeviceToPanel(screen.rotation, Layout(), deviceX, deviceY);
  if (type == penlib::InputEvent::Type::kPenMove && input.lastPen && input.lastPen->x == p.x &&
      input.lastPen->y == p.y) {
    return;
  }
  input.lastPen = p;
  if (!playing.handedOver) return;  // the script has the pen
  // A press that began while the script had the pen is not finished for the library.
  if (type == penlib::InputEvent::Type::kPenDown) {
    input.userPenDown = true;
  } else if (!input.userPenDown) {
    return;
  } else if (type == penlib::InputEvent::Type::kPenUp) {
    input.userPenDown = false;
  }
  penlib::InputEvent e;
  e.type = type;
  e.x = p.x;
  e.y = p.y;
  if (type == penlib::InputEvent::Type::kPenDown) e.reach = reach;
  Queue(Timed{e, VisitAt(Since(ticks))});
}

// A finger's reach for the library (penlib/backend.h): about 2 mm of the screen in panel pixels,
// from the screen's density (96 dots an inch where the system does not say).
int SdlBackend::State::FingerReach() const {
  float dpi = 0;
  if (SDL_GetDisplayDPI(std::max(0, SDL_GetWindowDisplayIndex(Window())), &dpi, nullptr, nullptr) !=
          0 ||
      dpi <= 0) {
    dpi = 96;
  }
  const view::Layout l = Layout();
  const double devicePerPanel =
      static_cast<double>(l.width) / std::max(1, view::ViewWidth(screen.rotation));
  return std::max(1, static_cast<int>(std::lround(2.0 * dpi / 25.4 / devicePerPanel)));
}

void SdlBackend::State::Key(int key, uint32_t ticks) {
  if (!playing.handedOver) return;
  penlib::InputEvent e;
  e.type = penlib::InputEvent::Type::kKey;
  e.key = key;
  Queue(Timed{e, VisitAt(Since(ticks))});
}

void SdlBackend::State::Queue(const Timed& t) {
  // Recorded as it comes, in order with the view turns and snapshots around it.
  if (recording.recorder) recording.recorder->Add(t.event, t.timeMs);
  input.queue.push_back(t);
}

void SdlBackend::State::Handle(const SDL_Event& e) {
  if (help.shown && HandleWhileHelpShown(e)) return;
  if (e.type == SDL_KEYUP) help.swallowText = false;
  switch (e.type) {
    case SDL_KEYDOWN:
      HandleKey(e.key);
      break;
    case SDL_TEXTINPUT:
      if (help.swallowText) break;
      for (const char* c = e.text.text; *c; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (ch >= 32 && ch <= 126) Key(ch, e.text.timestamp);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
      HandleMouse(e);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      HandleFinger(e.tfinger);
      break;
    default:
      HandleWindow(e);
      break;
  }
}

void SdlBackend::State::HandleWindow(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // A kiosk is not closed by a stray tap on a window manager's close box.
      if (!settings.kiosk) Close();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (!settings.kiosk) Close();
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          screen.drawAll = true;  // the whole window is drawn again, on its new drawable
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      screen.drawAll = true;
      break;
    default:
      break;
  }
}

void SdlBackend::State::HandleMouse(const SDL_Event& e) {
  using T = penlib::InputEvent::Type;
  // The left button is the pen, unless a finger has it; touches come as finger events.
  if (e.type == SDL_MOUSEMOTION) {
    if (e.motion.which != SDL_TOUCH_MOUSEID && input.mouseDown) {
      PenAtWindowPoint(T::kPenMove, e.motion.x, e.motion.y, e.motion.timestamp);
    }
    return;
  }
  if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  if (down ? input.mouseDown || input.finger : !input.mouseDown) return;
  input.mouseDown = down;
  PenAtWindowPoint(down ? T::kPenDown : T::kPenUp, e.button.x, e.button.y, e.button.timestamp);
}

void SdlBackend::State::HandleFinger(const SDL_TouchFingerEvent& f) {
  using T = penlib::InputEvent::Type;
  // Finger points are fractions of the window; only the first finger down is the pen.
  if (input.mouseDown) return;
  if (f.type == SDL_FINGERDOWN) {
    if (input.finger) return;
    input.finger = f.fingerId;
  } else if (!input.finger || *input.finger != f.fingerId) {
    return;
  }
  int w = 0, h = 0;
  DrawableSize(w, h);
  T type = f.type == SDL_FINGERDOWN ? T::kPenDown
           : f.type == SDL_FINGERUP ? T::kPenUp
                                    : T::kPenMove;
  if (type == T::kPenUp) input.finger.reset();
  PenAt(type, f.x * w, f.y * h, f.timestamp, type == T::kPenDown ? FingerReach() : 0);
}

void SdlBackend::State::HandleKey(const SDL_KeyboardEvent& k) {
  if (const VisitorKey* key = VisitorKeyOf(k.keysym)) {
    // A key for the visitor never reaches the library, even where it does nothing here.
    if (Allowed(*key, Rules())) Act(key->action);
    return;
  }
  for (const LibraryKey& l : kLibraryKeys) {
    if (k.keysym.sym == l.sym) Key(l.key, k.timestamp);
  }
}

void SdlBackend::State::Act(VisitorAction action) {
  switch (action) {
    case VisitorAction::kKeyHelp:
      ShowKeyHelp();
      break;
    case VisitorAction::kPauseScript:
      if (playing.handedOver) break;
      if (playing.pacer.paused()) {
        playing.pacer.Resume(static_cast<uint32_t>(VisitNow()));
        AnchorPace();
      } else {
        // A sleep of the script under way has come as far as its pace has reached.
        if (clock.sleepingTo > clock.visit) {
          clock.visit = std::min(clock.sleepingTo, std::max(clock.visit, PaceNow()));
        }
        playing.pacer.Pause(static_cast<uint32_t>(VisitNow()));
      }
      UpdateTitle();
      break;
    case VisitorAction::kTurnCounterClockwise:
      Turn(3);
      break;
    case VisitorAction::kTurnClockwise:
      Turn(1);
      break;
    case VisitorAction::kTurnHalf:
      Turn(2);
      break;
    case VisitorAction::kFullscreen:
      ToggleFullscreen();
      break;
    case VisitorAction::kSnapshot:
      Snapshot();
      break;
    case VisitorAction::kEndRun:
      // The stand's journal tells the owner's way out from every other end.
      Close(settings.kiosk ? "Ctrl+Alt+Q: the kiosk ends" : "");
  }
}

void SdlBackend::State::Pump(uint32_t untilTicks) {
  SDL_Event e;
  for (;;) {
    EndRunOnSignal();
    while (SDL_PollEvent(&e)) Handle(e);
    EndRunOnSignal();
    if (settings.kiosk) KeepWindowShown();
    MaybeDraw();
    FlushRecording(false);
    if (!notices.text.empty()) UpdateTitle();
    uint32_t now = SDL_GetTicks();
    if (!input.queue.empty() || !Before(now, untilTicks)) return;
    uint32_t slice = std::min(untilTicks - now, kPollSliceMs);
    if (screen.drawAll || !screen.dirty.Empty()) {
      // A frame is waiting to be drawn: wake for it.
      uint32_t due = screen.lastFrame + screen.frameMs;
      slice = Before(now, due) ? std::min(slice, due - now) : 0;
    }
    if (SDL_WaitEventTimeout(&e, static_cast<int>(slice))) Handle(e);
  }
}

namespace {

// A script's steps in the window, on the visit's clock: a sleep moves it on as the headless
// player's virtual clock moves (the library's limit comes first for a wait; an input event
// takes its step as it is given) while the window goes on handling its events until real time
// reaches that point at the script's pace; snapshots are written and recorded, view turns turn
// the window.
class ScriptSink final : public script::Sink {
 public:
  // `budgetMs`: what is left of the library's limit, negative for none.
  ScriptSink(SdlBackend::State& s, long budgetMs) : s_(s), budget_(budgetMs) {}

  uint32_t ClockMs() override { return static_cast<uint32_t>(s_.clock.visit); }
  Woke Sleep(uint32_t untilMs, bool wait) override {
    if (s_.playing.pacer.paused()) {
      // The replay and the visit's time stand still; the window answers meanwhile.
      s_.Pump(SDL_GetTicks() + script::Pacer::kPausedLookMs);
      return Woke::kDue;
    }
    const uint64_t now = s_.clock.visit;
    const long budget = budget_;
    const script::Passing step =
        script::StepTowards(untilMs, static_cast<uint32_t>(now), wait, budget_);
    Woke woke = step.timedOut ? Woke::kTimedOut : Woke::kDue;
    uint64_t reached = now + static_cast<uint64_t>(step.ms);
    s_.clock.sleepingTo = reached;
    for (;;) {
      if (s_.playing.pacer.paused()) {
        // Paused on the way: the time reached then has passed (the pause set it), the rest
        // comes after.
        reached = s_.clock.visit;
        woke = Woke::kDue;
        break;
      }
      const uint32_t due = s_.TicksAt(reached);
      if (!Before(SDL_GetTicks(), due)) break;
      s_.Pump(due);
    }
    s_.clock.visit = s_.clock.sleepingTo = reached;
    // Paused on the way: only what passed comes off the limit.
    if (wait && budget >= 0) budget_ = budget - static_cast<long>(reached - now);
    return woke;
  }
  long budget() const { return budget_; }
  void Snapshot(const std::string& name) override {
    std::string error;
    if (!WriteSnapshot(s_.settings.snapshotDir, name, s_.screen.panel.data(), error)) {
      EndRun(kExitSnapshotFailed, error);
    }
    if (s_.recording.recorder) s_.recording.recorder->AddSnapshot(name, s_.VisitNow());
  }
  void View(int quarters) override { s_.Turn((quarters - s_.screen.rotation.quarters + 4) % 4); }
  void Close() override { s_.Close(); }

 private:
  SdlBackend::State& s_;
  long budget_;
};

}  // namespace

bool SdlBackend::State::ScriptEvent(penlib::InputEvent& event, long& budgetMs, bool& timedOut) {
  timedOut = false;
  // The script's pace starts when the library first waits, not at the window's opening.
  if (!clock.paced) {
    AnchorPace();
    clock.paced = true;
  }
  ScriptSink sink(*this, budgetMs);
  const script::Played played = script::Drive(playing.pacer, sink, event);
  budgetMs = sink.budget();
  switch (played) {
    case script::Played::kEvent:
      if (recording.recorder) recording.recorder->Add(event, VisitNow());
      return true;
    case script::Played::kTimedOut:
    case script::Played::kStopped:
      timedOut = true;
      return false;
    case script::Played::kEnded:
      break;
  }
  playing.handedOver = true;
  FollowRealTime();
  input.queue.clear();
  UpdateTitle();
  std::fprintf(stderr, "cafe-orsa: the script is played; the pen is yours\n");
  return false;
}

bool SdlBackend::PollInput() {
  s_->Pump(SDL_GetTicks());
  return !s_->input.queue.empty();
}

bool SdlBackend::helpShown() const {
  return s_->help.shown;
}

bool SdlBackend::WaitInput(penlib::InputEvent& event, int timeoutMs) {
  State& s = *s_;
  bool limited = timeoutMs >= 0;
  long budget = timeoutMs;
  if (!s.playing.handedOver) {
    bool timedOut = false;
    if (s.ScriptEvent(event, budget, timedOut)) return true;
    if (timedOut) return false;
  }
  // The user's input, on the visit's clock following real time: what is left of the limit.
  uint32_t start = SDL_GetTicks();
  uint32_t deadline = start + static_cast<uint32_t>(limited ? std::max(0L, budget) : 0);
  for (;;) {
    if (!s.input.queue.empty()) {
      Timed t = s.input.queue.front();
      s.input.queue.pop_front();
      event = t.event;
      return true;
    }
    uint32_t now = SDL_GetTicks();
    if (limited && !Before(now, deadline)) return false;
    s.Pump(limited ? deadline : now + 1000);
  }
}
