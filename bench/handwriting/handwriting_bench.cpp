// Entries of many strokes, at 100, 1,000 and 3,000 strokes, the time a stroke costs:
//
//   BM_EntryOfManyStrokes    written in a hand-writing field through the library as the
//                            program drives it (each pen input fetched and handed to the form),
//                            then read at the pen's pause: digits' stems, every other one with a
//                            short bar beside it, over and over in the same few places (a
//                            visitor scribbling in the field)
//   BM_SplitEntryAlongALine  split into characters by the recogniser alone, one after another
//                            along a line as long as they need: flat dashes (read at once as no
//                            digit, so that the splitting is what is timed), every other one with
//                            a short bar beside it, which joins it
//
// Both should cost the same a stroke whatever the entry's length.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>
#include <vector>

#include "bench/runtime/library_call.h"
#include "formats/operations.h"
#include "machine/machine.h"
#include "penlib/core/abi.h"
#include "penlib/ink/recognizer.h"
#include "penlib/penlib.h"
#include "penlib/ui/runtime.h"
#include "penlib/ui/windows.h"

namespace {

using ops::Op;
using orsa_bench::CallOp;
using T = penlib::InputEvent::Type;
namespace ink = penlib::ink;

// `count` strokes from x0 on, a new character every `step` pixels, going round to x0 again
// after `width`: every third stroke a bar of 4 pixels ending a pixel before the next character's
// place, the others `stroke` (drawn from its character's place).
template <typename Stroke>
std::vector<ink::InkStroke> Strokes(int count, int x0, int step, int width, int barY,
                                    Stroke stroke) {
  std::vector<ink::InkStroke> strokes;
  int x = x0;
  for (int i = 0, made = 0; i < count; ++i) {
    ink::InkStroke s;
    if (i % 3 == 1) {
      for (int d = 0; d <= 4; ++d) s.push_back({x + step - 5 + d, barY});
    } else {
      x = x0 + (made++ * step) % width;
      s = stroke(x);
    }
    strokes.push_back(std::move(s));
  }
  return strokes;
}

// The strokes, pen input a step each; when they are used up, every wait runs out (the pause).
class StrokeBackend : public penlib::Backend {
 public:
  std::deque<penlib::InputEvent> inputs;
  uint32_t now = 1000;
  void Present(const uint8_t*, const penlib::PanelRect&) override {}
  bool WaitInput(penlib::InputEvent& event, int timeoutMs) override {
    if (inputs.empty()) {
      if (timeoutMs > 0) now += static_cast<uint32_t>(timeoutMs);
      return false;
    }
    event = inputs.front();
    inputs.pop_front();
    now += 10;
    return true;
  }
  uint32_t NowMs() override { return now; }
};

void BM_EntryOfManyStrokes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // Stems 24 pixels high in five places 10 pixels apart, bars at their middle.
  const std::vector<ink::InkStroke> strokes = Strokes(count, 40, 10, 50, 120, [](int x) {
    ink::InkStroke s;
    for (int d = 0; d <= 24; d += 3) s.push_back({x + d / 12, 110 + d});
    return s;
  });
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    machine::ResetMemory();
    StrokeBackend backend;
    penlib::Config config;
    config.backend = &backend;
    penlib::Install(orsa_bench::kLibraryVector, config);
    CallOp(Op::LibOpen, {});
    auto w = std::make_unique<penlib::Window>();
    w->bounds = penlib::Rect{0, 0, 640, 400};
    w->form = std::make_unique<penlib::Form>();
    w->form->bounds = w->bounds;
    penlib::FormField field;
    field.id = 0x8045;
    field.bounds = penlib::Rect{8, 104, 624, 40};
    field.attributes = 0x0001;
    w->form->fields.push_back(field);
    const uint16_t form = penlib::AddWindow(std::move(w));
    CallOp(Op::FrmDrawForm, {machine::WordArg(form), machine::WordArg(1), machine::WordArg(1)});
    CallOp(Op::FrmSetActiveForm, {machine::WordArg(form)});
    for (const ink::InkStroke& s : strokes) {
      backend.inputs.push_back({T::kPenDown, s.front().x, s.front().y, 0});
      for (size_t i = 1; i < s.size(); ++i) {
        backend.inputs.push_back({T::kPenMove, s[i].x, s[i].y, 0});
      }
      backend.inputs.push_back({T::kPenUp, s.back().x, s.back().y, 0});
    }
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    // As the program's loop: every event fetched and handed to the form, until the entry is
    // read at the pause and nothing more comes.
    for (;;) {
      penlib::EventRecord ev{};
      uint16_t status = 0;
      CallOp(Op::EvtGetEvent, {machine::PointerArg(&ev), machine::PointerArg(&status)});
      if (ev.eType == penlib::kNilEvent && backend.inputs.empty() && !penlib::Rt().entry.form) {
        break;
      }
      CallOp(Op::FrmHandleEvent, {machine::PointerArg(&ev), machine::PointerArg(&status)});
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    CallOp(Op::LibClose, {});
    penlib::Uninstall();
    state.ResumeTiming();
  }
  state.counters["us_per_stroke"] =
      seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(count);
}
BENCHMARK(BM_EntryOfManyStrokes)
    ->ArgName("strokes")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

void BM_SplitEntryAlongALine(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // Dashes 8 pixels long 14 apart, bars a pixel above them.
  const std::vector<ink::InkStroke> entry = Strokes(count, 0, 14, 1 << 30, 19, [](int x) {
    ink::InkStroke s;
    for (int d = 0; d <= 8; d += 2) s.push_back({x + d, 20});
    return s;
  });
  ink::EntryOptions options;
  options.fieldHeight = 40;
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ink::SplitEntry(entry, options));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_stroke"] =
      seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(count);
}
BENCHMARK(BM_SplitEntryAlongALine)
    ->ArgName("strokes")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
