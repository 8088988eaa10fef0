// Pen storms: seeded random visits through the whole program (the real program and library,
// the host's run ending, recorder and snapshot writer), each in a process of its own, with the
// invariants checked whenever the program waits for input between two gestures:
//
//   - at most one entree category has a dish ticked;
//   - once a notice or the calculator has closed, the page under it is back pixel for pixel
//     (when it is still the same page and no hand-written entry was pending), and the display
//     and pen orientations are the ones from before it opened;
//   - the pen and the display orientation agree, and no pen is left down: no stroke of a
//     hand-written entry in progress, no pen-down or pen move waiting in the event queue;
//   - the run ends only with a documented exit code: 0 (QUIT) or 3 (the storm used up, as a
//     script used up).
//
// Taps are biased toward the controls of the active window, strokes toward its fields; keys
// and waits come between. Half the seeds start the millisecond clock just before it wraps.
//
//   orsa-storm [--seeds N] [--first SEED] [--gestures N] [--out DIR] [--verbose 1]
//              [--without-form ID]
//
// --without-form plays the storms on a copy of the resources in which that form cannot be
// created (the start-up reports it and goes on): the rest must stay usable.
//
// A failing seed leaves DIR/storm-SEED.script (the visit as a script for cafe-orsa --headless)
// and DIR/storm-SEED.png (the panel when the invariant broke).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "formats/resource_format.h"
#include "host/core/run_end.h"
#include "host/core/script.h"
#include "host/desktop/snapshots.h"
#include "machine/machine.h"
#include "penlib/backend.h"
#include "penlib/penlib.h"
#include "penlib/ui/runtime.h"

namespace {

constexpr int kInvariantBroken = 99;
constexpr uint8_t kVector = 0x60;

using penlib::InputEvent;
using T = InputEvent::Type;

struct Settings {
  unsigned seed = 1;
  int gestures = 300;
  std::string out = ".";
  bool verbose = false;
  std::string program = ORSA_PROGRAM;  // the file the program takes its resources from
};

// Gestures without any change of the panel, of the page shown or of a pop-up opening or closing
// after which the program counts as answering nothing: with taps biased toward the controls,
// one that changes something is hit long before.
constexpr int kStuckAfterGestures = 300;

// What the page looked like the last time the program waited with no pop-up open.
struct PageState {
  std::vector<uint8_t> panel;
  uint16_t form = 0;
  uint8_t displayOrientation = 0;
  uint8_t penOrientation = 0;
  bool entryPending = false;
};

class StormBackend : public penlib::Backend {
 public:
  explicit StormBackend(const Settings& s)
      : settings_(s), random_(s.seed), now_(s.seed % 2 ? 0u - (s.seed * 7919u) % 5000u : 0u) {}

  void Present(const uint8_t* panel, const penlib::PanelRect& changed) override {
    penlib::CopyPanelRect(panel, shown_.data(), changed);
  }

  uint32_t NowMs() override { return now_; }

  bool WaitInput(InputEvent& event, int timeoutMs) override {
    for (;;) {
      if (!pending_.empty()) {
        event = pending_.front();
        pending_.pop_front();
        Deliver(event);
        return true;
      }
      Check();
      if (gesture_ >= settings_.gestures) {
        Summary();
        EndRun(kExitScriptEnded);
      }
      ++gesture_;
      if (Chance(10)) {
        // A pause: limited waits run out, then the program goes on.
        uint32_t ms = Pick(0, Chance(20) ? 3000 : 800);
        if (timeoutMs >= 0 && ms > static_cast<uint32_t>(timeoutMs)) {
          now_ += static_cast<uint32_t>(timeoutMs);
          return false;
        }
        now_ += ms;
        continue;
      }
      MakeGesture();
    }
  }

 private:
  bool Chance(int percent) { return Pick(0, 99) < static_cast<uint32_t>(percent); }
  uint32_t Pick(uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random_);
  }

  void Deliver(const InputEvent& event) {
    now_ += script::kEventStepMs;
    recorder_.Add(event, now_ - start_);
  }

  // A screen point of the active window turned into a digitiser point.
  static InputEvent Pen(T type, int sx, int sy) {
    penlib::Runtime& rt = penlib::Rt();
    int w = penlib::ScreenWidth(rt.penOrientation), h = penlib::ScreenHeight(rt.penOrientation);
    sx = std::clamp(sx, 0, w - 1);
    sy = std::clamp(sy, 0, h - 1);
    penlib::Point p = penlib::ScreenToPanel(rt.penOrientation, {sx, sy});
    InputEvent e;
    e.type = type;
    e.x = p.x;
    e.y = p.y;
    return e;
  }

  // The screen rectangles of the active window's controls and of its fields.
  void Targets(std::vector<penlib::Rect>& controls, std::vector<penlib::Rect>& fields) {
    penlib::Runtime& rt = penlib::Rt();
    penlib::Window* w = penlib::FindWindow(rt.activeWindow);
    if (!w) return;
    const penlib::Rect& b = penlib::BoundsOf(*w);
    auto place = [&](const penlib::Rect& r) {
      return penlib::Rect{static_cast<int16_t>(b.left + r.left),
                          static_cast<int16_t>(b.top + r.top), r.width, r.height};
    };
    if (w->form) {
      for (const penlib::FormControl& c : w->form->controls) controls.push_back(place(c.bounds));
      for (const penlib::FormField& f : w->form->fields) fields.push_back(place(f.bounds));
    }
    for (const auto& [handle, c] : rt.controls) {
      if (c.owner == rt.activeWindow) controls.push_back(place(c.bounds));
    }
  }

  void PointIn(const penlib::Rect& r, int& x, int& y) {
    x = r.left + static_cast<int>(Pick(0, static_cast<uint32_t>(std::max(1, +r.width) - 1)));
    y = r.top + static_cast<int>(Pick(0, static_cast<uint32_t>(std::max(1, +r.height) - 1)));
  }

  void MakeGesture() {
    penlib::Runtime& rt = penlib::Rt();
    int w = penlib::ScreenWidth(rt.penOrientation), h = penlib::ScreenHeight(rt.penOrientation);
    std::vector<penlib::Rect> controls, fields;
    Targets(controls, fields);
    int x = static_cast<int>(Pick(0, static_cast<uint32_t>(w - 1)));
    int y = static_cast<int>(Pick(0, static_cast<uint32_t>(h - 1)));
    uint32_t roll = Pick(0, 99);
    if (roll < 12) {
      // A key: digits and the point most, the named keys, now and then a letter.
      static const char kKeys[] =
          "0123456789..........\b\b\t\r\x1b"
          "aZ ";
      InputEvent e;
      e.type = T::kKey;
      e.key = static_cast<unsigned char>(kKeys[Pick(0, sizeof kKeys - 2)]);
      pending_.push_back(e);
      return;
    }
    if (roll < 30 && !fields.empty()) {
      // Writing in a field: a few strokes of short steps, some running out of it.
      const penlib::Rect& f = fields[Pick(0, static_cast<uint32_t>(fields.size() - 1))];
      PointIn(f, x, y);
      int steps = static_cast<int>(Pick(1, 25));
      int spread = Chance(20) ? 12 : 4;
      pending_.push_back(Pen(T::kPenDown, x, y));
      for (int i = 0; i < steps; ++i) {
        x += static_cast<int>(Pick(0, 2 * spread)) - spread;
        y += static_cast<int>(Pick(0, 2 * spread)) - spread;
        pending_.push_back(Pen(T::kPenMove, x, y));
      }
      pending_.push_back(Pen(T::kPenUp, x, y));
      return;
    }
    if (roll < 85 && !controls.empty()) {
      PointIn(controls[Pick(0, static_cast<uint32_t>(controls.size() - 1))], x, y);
    }
    pending_.push_back(Pen(T::kPenDown, x, y));
    if (Chance(15)) {
      // The pen slides, perhaps off the control and back.
      int n = static_cast<int>(Pick(1, 6));
      for (int i = 0; i < n; ++i) {
        x += static_cast<int>(Pick(0, 60)) - 30;
        y += static_cast<int>(Pick(0, 60)) - 30;
        pending_.push_back(Pen(T::kPenMove, x, y));
      }
    }
    pending_.push_back(Pen(T::kPenUp, x, y));
  }

  [[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "storm seed %u, gesture %d: %s\n", settings_.seed, gesture_, what.c_str());
    std::string error;
    WriteSnapshot(settings_.out, "storm-" + std::to_string(settings_.seed),
                  penlib::Rt().panel.data(), error);
    WriteRecording();
    EndRun(kInvariantBroken);
  }

 public:
  void Summary() {
    if (!settings_.verbose) return;
    std::printf("seed %u: %d gestures, %zu pages seen, %d pop-ups closed\n", settings_.seed,
                gesture_, pagesSeen_.size(), popupsClosed_);
  }

 private:
  void WriteRecording() {
    if (settings_.gestures <= 0) return;
    std::ofstream(settings_.out + "/storm-" + std::to_string(settings_.seed) + ".script")
        << recorder_.Text();
  }

  static bool AnyTicked(FormHandle form) {
    const penlib::Form* f = penlib::FindForm(form);
    if (!f) return false;
    for (const penlib::FormControl& c : f->controls) {
      if (c.style == 1 && c.value != 0) return true;
    }
    return false;
  }

  void Check() {
    penlib::Runtime& rt = penlib::Rt();
    if (!penlib::RuntimeIsOpen()) return;
    if (!started_) {
      if (currentForm == kNoForm) return;  // before the first page
      started_ = true;
    }
    if (!std::equal(shown_.begin(), shown_.end(), rt.panel.begin())) {
      Broken("the panel shown differs from the library's: a change was not presented");
    }
    if (!penlib::FindForm(currentForm)) {
      Broken("the page shown is a form that was not created");
    }
    bool popupNow = rt.activeWindow != currentForm;
    if (currentForm != progressForm_ || popupNow != popupOpen_ || rt.panel != progressPanel_) {
      progressForm_ = currentForm;
      progressPanel_ = rt.panel;
      lastProgress_ = gesture_;
    } else if (gesture_ - lastProgress_ > kStuckAfterGestures) {
      Broken("the program answered nothing for " + std::to_string(kStuckAfterGestures) +
             " gestures");
    }
    int ticked = AnyTicked(beefForm) + AnyTicked(chickenForm) + AnyTicked(seafoodForm);
    if (ticked > 1) Broken("dishes ticked in " + std::to_string(ticked) + " entree categories");
    if (rt.displayOrientation != rt.penOrientation) Broken("the pen and the display disagree");
    if (rt.entry.penDown) Broken("a hand-written stroke is still in progress with the pen up");
    for (const penlib::EventRecord& e : rt.queue) {
      if (e.eType == penlib::kPenDownEvent || e.eType == penlib::kPenMoveEvent) {
        Broken("pen input left waiting in the event queue");
      }
    }
    bool popup = rt.activeWindow != currentForm;
    if (!popup) {
      PageState now{rt.panel, currentForm, rt.displayOrientation, rt.penOrientation,
                    rt.entry.form != 0};
      if (popupOpen_) {
        if (now.displayOrientation != beforePopup_.displayOrientation ||
            now.penOrientation != beforePopup_.penOrientation) {
          Broken("the orientation was not restored when the pop-up closed");
        }
        if (now.form == beforePopup_.form && !beforePopup_.entryPending &&
            now.panel != beforePopup_.panel) {
          Broken("the page differs from before the pop-up");
        }
      }
      if (popupOpen_) ++popupsClosed_;
      pagesSeen_.insert(now.form);
      lastPage_ = std::move(now);
    } else if (!popupOpen_) {
      beforePopup_ = lastPage_;
    }
    popupOpen_ = popup;
  }

  Settings settings_;
  std::mt19937 random_;
  uint32_t now_;
  uint32_t start_ = now_;
  int gesture_ = 0;
  std::deque<InputEvent> pending_;
  // The panel as the presents gave it, each one's changed rectangle taken.
  std::vector<uint8_t> shown_ = std::vector<uint8_t>(penlib::kPanelBytes, 0);
  script::Recorder recorder_;
  PageState lastPage_, beforePopup_;
  bool popupOpen_ = false;
  std::set<uint16_t> pagesSeen_;
  bool started_ = false;
  uint16_t progressForm_ = 0;
  std::vector<uint8_t> progressPanel_;
  int lastProgress_ = 0;
  int popupsClosed_ = 0;
};

// One storm in this process; never returns.
[[noreturn]] void RunStorm(const Settings& settings) {
  machine::Services services;
  services.date = [] { return machine::DosDate{1990, 3, 15}; };
  services.write = [](const char*, size_t) {};
  services.readKey = [] { return -1; };
  machine::SetServices(services);
  static StormBackend backend(settings);
  penlib::Config config;
  config.backend = &backend;
  penlib::Install(kVector, config);
  std::string program = settings.program;
  char* args[] = {program.data(), nullptr};
  int status = OrsaMain(1, args);
  backend.Summary();
  std::fflush(stdout);
  _exit(status & 0xFF);
}

// A copy of the program's resource container in which form `id` cannot be found: its directory
// entry gets an id no one asks for, written into `out`. Empty, with the reason in `error`, when
// the container cannot be read, has no such form or the copy cannot be written.
std::string ContainerWithout(uint16_t id, const std::string& out, std::string& error) {
  char form[32];
  std::snprintf(form, sizeof form, "0x%04X", id);
  error = std::string("the container has no form ") + form;
  std::ifstream in(ORSA_CONTAINER, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(rscfmt::RscFileHeader)) return {};
  rscfmt::RscFileHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  bool found = false;
  for (size_t i = 0; i < header.dirCount; ++i) {
    size_t at = sizeof header + i * sizeof(rscfmt::RscDirEntry);
    if (at + sizeof(rscfmt::RscDirEntry) > bytes.size()) return {};
    rscfmt::RscDirEntry entry;
    std::memcpy(&entry, bytes.data() + at, sizeof entry);
    if (entry.id != id || entry.type != rscfmt::kRscTypeForm) continue;
    entry.id = 0x7FFF;
    std::memcpy(bytes.data() + at, &entry, sizeof entry);
    found = true;
  }
  if (!found) return {};
  char name[32];
  std::snprintf(name, sizeof name, "/without-%04x.rsc", id);
  std::string path = out + name;
  std::ofstream copy(path, std::ios::binary | std::ios::trunc);
  copy.write(bytes.data(), static_cast<long>(bytes.size()));
  copy.close();
  if (!copy) {
    error = "cannot write the container's copy '" + path + "': " + std::strerror(errno);
    return {};
  }
  return path;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: orsa-storm [--seeds N] [--first SEED] [--gestures N] [--out DIR] [--verbose 1]\n"
      "                  [--without-form ID]\n");
  return 2;
}

// What the command line asks for.
struct Run {
  int seeds = 8;
  unsigned first = 1;
  Settings settings;
  uint16_t without = 0;  // the form the storms play without, or none
};

// The options that take a number from 0 to 100 000 000.
struct NumberOption {
  const char* name;
  void (*set)(Run& run, long n);
};
constexpr NumberOption kNumberOptions[] = {
    {"--seeds", [](Run& run, long n) { run.seeds = static_cast<int>(n); }},
    {"--first", [](Run& run, long n) { run.first = static_cast<unsigned>(n); }},
    {"--gestures", [](Run& run, long n) { run.settings.gestures = static_cast<int>(n); }},
};

// `value` as a number option's: false when `option` is none or `value` no such number.
bool SetNumber(const std::string& option, const std::string& value, Run& run) {
  char* end = nullptr;
  long n = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || n < 0 || n > 100'000'000) return false;
  for (const NumberOption& o : kNumberOptions) {
    if (option == o.name) {
      o.set(run, n);
      return true;
    }
  }
  return false;
}

// A resource id, decimal or 0x hexadecimal, and nothing else: false, said, when `value` is none.
bool SetFormId(const std::string& value, Run& run) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(value.c_str(), &end, 0);
  if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || *end != '\0' ||
      id == 0 || id > 0xFFFF) {
    std::fprintf(stderr,
                 "orsa-storm: --without-form takes a form's resource id from 1 to "
                 "0xFFFF, not '%s'\n",
                 value.c_str());
    return false;
  }
  run.without = static_cast<uint16_t>(id);
  return true;
}

// Reads the command line (every option with its value) into `run`; false when it is not one to
// run.
bool ReadArguments(int argc, char** argv, Run& run) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return false;
    std::string v = argv[++i];
    if (SetNumber(a, v, run)) continue;
    if (a == "--without-form") {
      if (!SetFormId(v, run)) return false;
    } else if (a == "--verbose") {
      run.settings.verbose = v == "1";
    } else if (a == "--out") {
      run.settings.out = v;
    } else {
      return false;
    }
  }
  return true;
}

// The work files (a broken storm's panel and visit, the container's copy) go into --out: makes
// it, and the container's copy when a form is left out. False, said, when either cannot be.
bool PrepareOut(Run& run) {
  Settings& settings = run.settings;
  std::error_code ec;
  std::filesystem::create_directories(settings.out, ec);
  if (ec) {
    std::fprintf(stderr, "orsa-storm: cannot create the folder '%s': %s\n", settings.out.c_str(),
                 ec.message().c_str());
    return false;
  }
  if (run.without != 0) {
    std::string error;
    settings.program = ContainerWithout(run.without, settings.out, error);
    if (settings.program.empty()) {
      std::fprintf(stderr, "orsa-storm: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

// Plays one storm in a child process: its exit code, or -1, said, when no child can be made.
int PlayStorm(const Settings& settings) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return -1;
  }
  if (child == 0) RunStorm(settings);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  Run run;
  if (!ReadArguments(argc, argv, run)) return Usage();
  if (!PrepareOut(run)) return 2;
  Settings& settings = run.settings;
  int failed = 0, quit = 0;
  for (int k = 0; k < run.seeds; ++k) {
    settings.seed = run.first + static_cast<unsigned>(k);
    const int code = PlayStorm(settings);
    if (code < 0) return 1;
    if (code == 0) ++quit;
    if (code != 0 && code != kExitScriptEnded) {
      ++failed;
      if (code != kInvariantBroken) {
        std::fprintf(stderr, "storm seed %u: exit code %d, not a documented one\n", settings.seed,
                     code);
      }
    }
  }
  std::printf("%d storms of %d gestures from seed %u: %d failed, %d ended with QUIT\n", run.seeds,
              settings.gestures, run.first, failed, quit);
  return failed == 0 ? 0 : 1;
}
