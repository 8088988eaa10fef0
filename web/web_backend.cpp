// The backend of the web page: the panel is drawn on the page's canvas, the page's pointer and
// keys are the pen and the tablet's keys (page.js turns them into entries of one queue), and the
// view turns as in the window. Waiting for input hands the browser its turn (Asyncify unwinds
// the program's stack and winds it up again when input arrives or the time limit is reached),
// so the program's blocking event loop stays as it is and an idle page uses no processor time.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "host/core/backends.h"
#include "host/core/host_main.h"
#include "host/core/kiosk.h"
#include "host/core/run_end.h"
#include "host/core/script.h"
#include "host/core/view.h"
#include "penlib/backend.h"

// The page's side (page.js, through Module.orsaPage).
// Takes the next queued entry into out[0..3] (kind, then its values); 0 when the queue is empty.
EM_JS(int, orsa_web_next, (int* out), { return Module.orsaPage.next(out); });
// Sleeps until an entry is queued (1) or `ms` milliseconds have passed (0); negative: no limit.
EM_JS(int, orsa_web_sleep, (int ms),
      { return Asyncify.handleSleep(function(wakeUp) { Module.orsaPage.sleep(ms, wakeUp); }); });
// Shows a part of the turned picture on the canvas: `w` x `h` 32-bit pixels (ink black, paper
// white) at `x`, `y` of a picture `width` x `height` turned `quarters` quarter turns clockwise
// (an empty part when nothing changed); `presented` is 1 when the library presented the panel, 0
// when only the view turned.
EM_JS(void, orsa_web_show,
      (const uint32_t* pixels, int x, int y, int w, int h, int width, int height, int quarters,
       int presented),
      { Module.orsaPage.show(pixels, x, y, w, h, width, height, quarters, presented); });
// Whether the page keeps virtual time (for tests): 1 or 0.
EM_JS(int, orsa_web_virtual_clock, (), { return Module.orsaPage.virtualClock ? 1 : 0; });
// How many times as fast as real time the clock runs (1; more for tests of the kiosk).
EM_JS(int, orsa_web_clock_rate, (), { return Module.orsaPage.clockRate || 1; });
// Whether the page is a kiosk (?kiosk): 1 or 0.
EM_JS(int, orsa_web_kiosk, (), { return Module.orsaPage.kiosk ? 1 : 0; });
// The kiosk's visit is over: the page starts a fresh one. `why`: 1 the idle time ran out, 2 the
// attract loop ended (played to its end or stopped by a touch).
EM_JS(void, orsa_web_new_visit, (int why), { Module.orsaPage.newVisit(why); });
// The kiosk's attract loop plays (1) or not (0).
EM_JS(void, orsa_web_attracting, (int on), { Module.orsaPage.attract(on != 0); });
// The script given with the page (?script=) is played: the pen is the visitor's.
EM_JS(void, orsa_web_script_played, (), { Module.orsaPage.scriptPlayed(); });

namespace {

// The kinds of queue entries page.js writes.
enum Entry : int {
  kEntryPenDown = 1,  // view x, view y (pixels of the turned picture), a finger's reach
  kEntryPenMove = 2,
  kEntryPenUp = 3,
  kEntryPenCancel = 7,  // the browser cancelled the stroke (at its last point)
  kEntryKey = 4,        // key code
  kEntryTurn = 5,       // 1 clockwise, 3 counter-clockwise, 2 half round
  kEntryWait = 6,       // milliseconds of virtual time without input (virtual clock only)
};

class WebBackend : public HostBackend {
 public:
  WebBackend(bool virtualClock, script::Script script, double speed,
             std::optional<Kiosk::Settings> kiosk)
      : virtualClock_(virtualClock),
        clockRate_(std::max(1, orsa_web_clock_rate())),
        startMs_(emscripten_get_now()),
        pacer_(std::move(script), speed),
        panel_(penlib::kPanelBytes, 0) {
    pacer_.Start(ScriptClock());
    if (kiosk) {
      kiosk_ = std::make_unique<Kiosk>(pageInput_, std::move(*kiosk));
      kiosk_->StartVisit();
    }
    Redraw();
  }

  // Only the part of the panel that changed since the last present goes to the page.
  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override {
    penlib::CopyPanelRect(panel, panel_.data(), changed);
    view::Rect part = view::PanelRectInView(
        rotation_, view::Rect{changed.x0, changed.y0, changed.Width(), changed.Height()});
    view::RenderRect(rotation_, panel_.data(), part, pixels_);
    orsa_web_show(pixels_.data(), part.x, part.y, part.w, part.h, view::ViewWidth(rotation_),
                  view::ViewHeight(rotation_), rotation_.quarters, 1);
  }

  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
    return kiosk_ ? KioskWaitInput(event, timeoutMs) : PageWaitInput(event, timeoutMs);
  }

  void SetView(int quarters) override {
    rotation_.quarters = ((quarters % 4) + 4) % 4;
    Redraw();
  }

  uint32_t NowMs() override {
    if (virtualClock_) return static_cast<uint32_t>(now_);
    return static_cast<uint32_t>(
        static_cast<long long>((emscripten_get_now() - startMs_) * clockRate_));
  }

  // The panel as last presented, one byte a pixel (1 ink), made when it is asked for.
  const uint8_t* UnpackedPanel() {
    unpacked_.resize(static_cast<size_t>(penlib::kPanelPixelsWide) * penlib::kPanelPixelsHigh);
    for (int y = 0; y < penlib::kPanelPixelsHigh; ++y) {
      for (int x = 0; x < penlib::kPanelPixelsWide; ++x) {
        unpacked_[static_cast<size_t>(y) * penlib::kPanelPixelsWide + static_cast<size_t>(x)] =
            penlib::PanelInk(panel_.data(), x, y);
      }
    }
    return unpacked_.data();
  }

 private:
  // The kiosk's rules (host/core/kiosk.h) between the library and the page's input, as on the
  // desktop. A fresh visit is the page loaded again (a fresh program), with one exception: an
  // introduction nobody touched goes over to the attract loop in the same program, which is
  // still as fresh as a new one. The rest of the touch that stops the attract loop goes to the
  // page being left, so it is swallowed.
  bool KioskWaitInput(penlib::InputEvent& event, int timeoutMs) {
    for (;;) {
      switch (kiosk_->WaitInput(event, timeoutMs)) {
        case Kiosk::Result::kEvent:
          if (!kiosk_->attracting()) visitTouched_ = true;
          return true;
        case Kiosk::Result::kTimeout:
          return false;
        case Kiosk::Result::kRestart:
          break;
      }
      if (!kiosk_->attracting() && !visitTouched_ && !attracted_) {
        attracted_ = true;
        kiosk_->StartVisit();
        orsa_web_attracting(kiosk_->attracting() ? 1 : 0);
        continue;
      }
      orsa_web_new_visit(visitTouched_ ? 1 : 2);
      // The page loads again; this program waits for nothing more meanwhile.
      for (;;) orsa_web_sleep(-1);
    }
  }

  // What the kiosk's rules see of the page: its input, clock and view.
  class PageInput : public HostBackend {
   public:
    explicit PageInput(WebBackend& page) : page_(page) {}
    void Present(const uint8_t*, const penlib::PanelRect&) override {}
    bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
      return page_.PageWaitInput(event, timeoutMs);
    }
    uint32_t NowMs() override { return page_.NowMs(); }
    void SetView(int quarters) override { page_.SetView(quarters); }

   private:
    WebBackend& page_;
  };

  bool PageWaitInput(penlib::InputEvent& event, int timeoutMs) {
    const double start = emscripten_get_now();
    if (!pacer_.Ended()) {
      bool timedOut = false;
      if (ScriptEvent(event, timeoutMs, start, timedOut)) return true;
      if (timedOut) return false;
    }
    long budget = timeoutMs;  // virtual clock: what is left of the limit; negative: no limit
    for (;;) {
      if (waitLeft_ > 0) {
        // Virtual time passes as a script's wait does: the library's limit comes first.
        if (budget >= 0 && waitLeft_ > budget) {
          now_ += budget;
          waitLeft_ -= budget;
          return false;
        }
        now_ += waitLeft_;
        if (budget >= 0) budget -= waitLeft_;
        waitLeft_ = 0;
      }
      int entry[4] = {};
      bool waitQueued = false;
      while (!waitQueued && orsa_web_next(entry)) {
        if (VisitorInput(entry, event)) {
          if (virtualClock_) now_ += script::kEventStepMs;
          return true;
        }
        switch (entry[0]) {
          case kEntryTurn:
            Turn(entry[1]);
            break;
          case kEntryWait:
            if (virtualClock_ && entry[1] > 0) {
              waitLeft_ += entry[1];
              waitQueued = true;
            }
            break;
          default:
            break;
        }
      }
      if (waitQueued) continue;
      if (timeoutMs == 0) return false;
      if (virtualClock_) {
        // Time stands still until the page queues input or a wait.
        orsa_web_sleep(-1);
        continue;
      }
      int remaining = -1;  // real milliseconds
      if (timeoutMs > 0) {
        remaining = static_cast<int>(std::ceil(timeoutMs / static_cast<double>(clockRate_) -
                                               (emscripten_get_now() - start)));
        if (remaining <= 0) return false;
      }
      if (!orsa_web_sleep(remaining)) return false;
    }
  }

  // A pen or key entry of the page's queue as the library's input; false for other entries.
  bool VisitorInput(const int* entry, penlib::InputEvent& event) const {
    using T = penlib::InputEvent::Type;
    event = {};
    switch (entry[0]) {
      case kEntryKey:
        event.type = T::kKey;
        event.key = entry[1];
        return true;
      case kEntryPenDown:
        event.type = T::kPenDown;
        event.reach = entry[3];
        break;
      case kEntryPenMove:
        event.type = T::kPenMove;
        break;
      case kEntryPenUp:
        event.type = T::kPenUp;
        break;
      case kEntryPenCancel:
        event.type = T::kPenCancel;
        break;
      default:
        return false;
    }
    const view::PanelPoint p = view::ViewToPanel(rotation_, entry[1], entry[2]);
    event.x = p.x;
    event.y = p.y;
    return true;
  }

  // The whole turned picture to the page (at the start and after a view turn).
  void Redraw() {
    view::Render(rotation_, panel_.data(), pixels_);
    const int w = view::ViewWidth(rotation_), h = view::ViewHeight(rotation_);
    orsa_web_show(pixels_.data(), 0, 0, w, h, w, h, rotation_.quarters, 0);
  }

  // The script given with the page (?script=), played in real time before the visitor has the
  // pen, as the window plays one: a step is due the player's step (10 ms) after the one before
  // it, a wait waits in real time. Meanwhile the visitor's pen and keys are ignored (view turns
  // are not); snapshot steps are skipped (the page has no folder to write them to). True with
  // the next event; false when the script is played (the pen is the visitor's from then on) or,
  // with timedOut, when the library's limit came first.
  bool ScriptEvent(penlib::InputEvent& event, int timeoutMs, double start, bool& timedOut) {
    timedOut = false;
    ScriptSink sink(*this, timeoutMs, start);
    switch (script::Drive(pacer_, sink, event)) {
      case script::Played::kEvent:
        return true;
      case script::Played::kTimedOut:
      case script::Played::kStopped:
        timedOut = true;
        return false;
      case script::Played::kEnded:
        break;
    }
    DropVisitorInput();
    std::fprintf(stderr, "cafe-orsa: the script is played; the pen is yours\n");
    orsa_web_script_played();
    return false;
  }

  // The script's steps in the page: its sleeps give the browser its turn (up to the library's
  // limit) and take the visitor's view turns, its view turns turn the view, its snapshots are
  // skipped, its close ends the run.
  class ScriptSink final : public script::Sink {
   public:
    ScriptSink(WebBackend& page, int timeoutMs, double start)
        : page_(page), timeoutMs_(timeoutMs), start_(start) {}
    uint32_t ClockMs() override { return page_.ScriptClock(); }
    Woke Sleep(uint32_t untilMs, bool) override {
      const double due = page_.startMs_ + untilMs;
      const bool limited = timeoutMs_ >= 0 && start_ + timeoutMs_ < due;
      const double until = limited ? start_ + timeoutMs_ : due;
      const double now = emscripten_get_now();
      if (now >= until) {
        // Only the library's limit ends the wait: a step that fell due since the pacer was
        // asked is taken now (the clock moved on between the two readings).
        return limited ? Woke::kTimedOut : Woke::kDue;
      }
      page_.DropVisitorInput();
      orsa_web_sleep(static_cast<int>(std::ceil(until - now)));
      return Woke::kDue;
    }
    void Snapshot(const std::string&) override {}
    void View(int quarters) override { page_.SetView(quarters); }
    void Close() override { EndRun(kExitWindowClosed); }

   private:
    WebBackend& page_;
    int timeoutMs_;
    double start_;
  };

  // Whole milliseconds since the backend started: the clock a script plays on.
  uint32_t ScriptClock() const {
    return static_cast<uint32_t>(static_cast<long long>(emscripten_get_now() - startMs_));
  }

  // Takes what the visitor did while the script plays: view turns count, pen and keys do not.
  void DropVisitorInput() {
    int entry[4] = {};
    while (orsa_web_next(entry)) {
      if (entry[0] == kEntryTurn) Turn(entry[1]);
    }
  }

  void Turn(int how) {
    if (how == 1) rotation_.TurnClockwise();
    if (how == 2) rotation_.TurnHalf();
    if (how == 3) rotation_.TurnCounterClockwise();
    Redraw();
  }

  bool virtualClock_;
  int clockRate_;  // the clock runs this many times as fast as real time
  double startMs_;
  script::Pacer pacer_;  // on ScriptClock()
  long now_ = 0;         // virtual clock
  long waitLeft_ = 0;    // virtual clock: what is left of the waits queued
  view::Rotation rotation_;
  std::vector<uint8_t> panel_;  // as last presented, packed
  std::vector<uint8_t> unpacked_;
  std::vector<uint32_t> pixels_;
  PageInput pageInput_{*this};
  std::unique_ptr<Kiosk> kiosk_;  // with ?kiosk
  bool visitTouched_ = false;     // the kiosk's visit had the visitor's input
  bool attracted_ = false;        // the attract loop has played in this program
};

WebBackend* current = nullptr;

void AppendJsonString(std::string& out, const std::string& s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// A script's steps written down as JSON entries of orsa_web_expand_script, in order.
class ExpandSink final : public script::Sink {
 public:
  explicit ExpandSink(std::string& json) : json_(json) {}
  void Add(const std::string& entry) {
    if (!first_) json_ += ',';
    first_ = false;
    json_ += entry;
  }
  uint32_t ClockMs() override { return clock_; }
  Woke Sleep(uint32_t untilMs, bool wait) override {
    if (wait) Add("[\"wait\"," + std::to_string(untilMs - clock_) + "]");
    clock_ = untilMs;
    return Woke::kDue;
  }
  void Snapshot(const std::string& name) override {
    std::string entry = "[\"snapshot\",";
    AppendJsonString(entry, name);
    Add(entry + "]");
  }
  void View(int quarters) override { Add("[\"view\"," + std::to_string(quarters) + "]"); }
  void Close() override { Add("[\"close\"]"); }

 private:
  std::string& json_;
  bool first_ = true;
  uint32_t clock_ = 0;
};

// The page's one backend takes its pen and keys from the visitor.
bool PageTakes(const HostOptions& options, std::string& error) {
  if (!options.headless && options.record.empty() && !options.kiosk) return true;
  error =
      "the page takes its pen and keys from the visitor: --headless, --record and --kiosk "
      "are options of the desktop host";
  return false;
}

std::unique_ptr<HostBackend> CreatePage(const HostOptions& options, script::Script steps,
                                        std::string& error, int& exitCode) {
  // The page's kiosk plays the tour the page fetched as its attract script.
  std::optional<Kiosk::Settings> kiosk;
  if (orsa_web_kiosk()) {
    kiosk.emplace();
    kiosk->attract = script::Load("/attract.txt", error);
    if (!kiosk->attract) {
      exitCode = kExitScriptError;
      return nullptr;
    }
  }
  auto backend = std::make_unique<WebBackend>(orsa_web_virtual_clock() != 0, std::move(steps),
                                              options.speed, std::move(kiosk));
  current = backend.get();
  return backend;
}

constexpr BackendDriver kPageBackends[] = {
    {.name = "page", .asks = AsksAlways, .takes = PageTakes, .create = CreatePage},
};

}  // namespace

// The page's program: the host's start-up with the page's backend; the kiosk's visits run in
// the page's own loop (KioskWaitInput), never in processes of their own.
int main(int argc, char** argv) {
  return HostMain(
      argc, argv,
      HostPlatform{.program = OrsaMain, .backends = kPageBackends, .kioskVisits = nullptr});
}

extern "C" {

// The fit rule (host/core/view.h) for the page: the room in device pixels, the view's quarter
// turns, `wholeOnly` 1 for whole-number scaling, `forcedScale` a whole scale to keep (0: none).
// Writes the layout into out[0..5]: left, top, width, height, scale, sharp (1 or 0).
EMSCRIPTEN_KEEPALIVE void orsa_web_fit(int roomWidth, int roomHeight, int quarters, int wholeOnly,
                                       int forcedScale, int* out) {
  view::Layout l =
      view::Fit(view::Rotation{((quarters % 4) + 4) % 4}, roomWidth, roomHeight,
                wholeOnly ? view::FitMode::kInteger : view::FitMode::kSharp, forcedScale);
  const int values[6] = {l.left, l.top, l.width, l.height, l.scale, l.sharp ? 1 : 0};
  std::memcpy(out, values, sizeof values);
}

// The pixel of the turned picture (the view x and y of a pen entry) under the device point
// `x`, `y` of a room laid out by orsa_web_fit with the same arguments: out[0..1].
EMSCRIPTEN_KEEPALIVE void orsa_web_view_point(int roomWidth, int roomHeight, int quarters,
                                              int wholeOnly, int forcedScale, double x, double y,
                                              int* out) {
  view::Rotation r{((quarters % 4) + 4) % 4};
  view::Layout l =
      view::Fit(r, roomWidth, roomHeight,
                wholeOnly ? view::FitMode::kInteger : view::FitMode::kSharp, forcedScale);
  view::PanelPoint p = view::DeviceToView(r, l, x, y);
  out[0] = p.x;
  out[1] = p.y;
}

// The panel as last presented (640 x 400, one byte a pixel, 1 ink), for the snapshot button;
// null before the backend exists.
EMSCRIPTEN_KEEPALIVE const uint8_t* orsa_web_panel() {
  return current ? current->UnpackedPanel() : nullptr;
}

// A script (docs/script-format.md) as the steps a player gives, in JSON:
// {"steps":[["down",X,Y],["move",X,Y],["up",X,Y],["key",CODE],["wait",MS],["snapshot","NAME"],
// ["view",QUARTERS],["close"]]}
// or {"error":"LINE: reason"}. The browser tests play these steps as real pointer and key input.
EMSCRIPTEN_KEEPALIVE const char* orsa_web_expand_script(const char* text) {
  static std::string json;
  std::string error;
  auto commands = script::Parse(text ? text : "", "script", error);
  std::optional<script::Script> steps;
  if (commands) steps = script::Expand(*commands, "script", error);
  json.clear();
  if (!steps) {
    json = "{\"error\":";
    AppendJsonString(json, error);
    json += "}";
    return json.c_str();
  }
  json = "{\"steps\":[";
  // Played on a clock of its own: the script's waits are written as waits, the player's step
  // before each input event is left to whoever plays the steps.
  ExpandSink sink(json);
  script::Pacer pacer(std::move(*steps));
  penlib::InputEvent e;
  while (script::Drive(pacer, sink, e) == script::Played::kEvent) {
    if (e.type == penlib::InputEvent::Type::kKey) {
      sink.Add("[\"key\"," + std::to_string(e.key) + "]");
    } else {
      const char* kind = e.type == penlib::InputEvent::Type::kPenDown   ? "down"
                         : e.type == penlib::InputEvent::Type::kPenMove ? "move"
                                                                        : "up";
      sink.Add(std::string("[\"") + kind + "\"," + std::to_string(e.x) + "," + std::to_string(e.y) +
               "]");
    }
  }
  json += "]}";
  return json.c_str();
}

}  // extern "C"
