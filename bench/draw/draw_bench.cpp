// The library's drawing, each figure beside its floor measured in the same run: a page drawn
// whole (every page of the demonstration, as shipped), the calculator's pop-up and one key, a
// full-panel fill and one glyph. The floor is what the panel is: 640 x 400 pixels one bit a
// pixel, 32,000 bytes, copied (memcpy) or filled (memset); and for a glyph, an 8 x 16 glyph
// already packed, its 16 bytes OR-ed into the panel. Each benchmark measures its floor just
// before it runs and reports it (floor_ns) and the ratio of its own time to it (x_floor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/runtime/library_call.h"
#include "formats/operations.h"
#include "machine/machine.h"
#include "penlib/core/abi.h"
#include "penlib/penlib.h"
#include "penlib/ui/runtime.h"

namespace {

constexpr size_t kPackedPanel = 640 / 8 * 400;
using ops::Op;
using orsa_bench::CallOp;

// The median over batches of one run of `work`, in nanoseconds.
template <typename Work>
double MedianNs(Work work) {
  constexpr int kBatches = 15, kRuns = 2000;
  std::vector<double> ns;
  for (int b = 0; b < kBatches; ++b) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) work(i);
    std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start;
    ns.push_back(d.count() / kRuns);
  }
  std::nth_element(ns.begin(), ns.begin() + kBatches / 2, ns.end());
  return ns[kBatches / 2];
}

// The floors, each kept out of the optimiser's reach.
double MemcpyFloorNs() {
  static std::vector<uint8_t> a(kPackedPanel, 0x5A), b(kPackedPanel);
  return MedianNs([](int) {
    std::memcpy(b.data(), a.data(), kPackedPanel);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  });
}

double MemsetFloorNs() {
  static std::vector<uint8_t> a(kPackedPanel);
  return MedianNs([](int i) {
    std::memset(a.data(), i & 1 ? 0xFF : 0, kPackedPanel);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  });
}

double PackedGlyphFloorNs() {
  static std::vector<uint8_t> panel(kPackedPanel);
  static uint8_t glyph[16] = {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66,
                              0x66, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  return MedianNs([](int i) {
    uint8_t* at = panel.data() + 100 * 80 + (i & 63);
    for (int y = 0; y < 16; ++y) at[y * 80] |= glyph[y];
    benchmark::DoNotOptimize(panel.data());
    benchmark::ClobberMemory();
  });
}

// Times the benchmark's loop itself, so that its figure can be set beside the floor.
class AgainstFloor {
 public:
  AgainstFloor(benchmark::State& state, double floorNs) : state_(state), floorNs_(floorNs) {
    start_ = std::chrono::steady_clock::now();
  }
  ~AgainstFloor() {
    std::chrono::duration<double, std::nano> d = std::chrono::steady_clock::now() - start_;
    const double each =
        state_.iterations() ? d.count() / static_cast<double>(state_.iterations()) : 0;
    state_.counters["floor_ns"] = floorNs_;
    state_.counters["x_floor"] = floorNs_ > 0 ? each / floorNs_ : 0;
  }

 private:
  benchmark::State& state_;
  double floorNs_;
  std::chrono::steady_clock::time_point start_;
};

// The library installed without a backend, with the demonstration's container open.
struct Library {
  Library() {
    machine::ResetMemory();
    penlib::Install(orsa_bench::kLibraryVector, penlib::Config{});
    CallOp(Op::LibOpen, {});
  }
  ~Library() {
    CallOp(Op::LibClose, {});
    penlib::Uninstall();
  }
  uint16_t Form(uint16_t id) {
    uint16_t status = 0;
    uint16_t file = CallOp(Op::RscOpenResourceFile,
                           {machine::PointerArg(ORSA_CONTAINER), machine::PointerArg(&status)})
                        .ax;
    uint16_t form =
        CallOp(Op::FrmInitForm, {machine::WordArg(id), machine::PointerArg(&status)}).ax;
    CallOp(Op::RscCloseResourceFile, {machine::WordArg(file), machine::PointerArg(&status)});
    return status == 0 ? form : 0;
  }
  void Draw(uint16_t form, uint8_t what) {
    CallOp(Op::FrmDrawForm, {machine::WordArg(form), machine::WordArg(1), machine::WordArg(what)});
  }
  // The nutrition page drawn, and the calculator's form read; false when either is missing.
  bool NutritionAndCalculator(benchmark::State& state, uint16_t& calc) {
    uint16_t page = Form(0x8027);
    calc = Form(0x804A);
    if (!page || !calc) {
      state.SkipWithError("the forms could not be read");
      return false;
    }
    Draw(page, 1);
    return true;
  }
  void Orient(uint8_t o) {
    CallOp(Op::WinSetOrientation, {machine::WordArg(o)});
    CallOp(Op::PenSetOrientation, {machine::WordArg(o)});
  }
};

// Every page as shipped, drawn whole, in the right-hand (0) and the left-hand (2) orientation.
void BM_DrawPage(benchmark::State& state) {
  const double floor = MemcpyFloorNs();
  Library lib;
  lib.Orient(static_cast<uint8_t>(state.range(1)));
  uint16_t form = lib.Form(static_cast<uint16_t>(state.range(0)));
  if (!form) {
    state.SkipWithError("the page's form could not be read");
    return;
  }
  lib.Draw(form, 1);
  AgainstFloor against(state, floor);
  for (auto _ : state) lib.Draw(form, 1);
}
// introForm, instructionsForm, entreeForm, chickenForm, seafoodForm, beefForm, extrasForm,
// nutritionForm, checkForm, closingForm, finalForm.
BENCHMARK(BM_DrawPage)
    ->ArgNames({"form", "orientation"})
    ->ArgsProduct({{0x801D, 0x802C, 0x8022, 0x8011, 0x8017, 0x800B, 0x802E, 0x8027, 0x8042, 0x8040,
                    0x804C},
                   {0, 2}});

// The calculator's pop-up over the nutrition page: its area saved, the form drawn whole; then
// put back (the next opening finds the page as it was).
void BM_CalculatorPopUp(benchmark::State& state) {
  const double floor = MemcpyFloorNs();
  Library lib;
  uint16_t calc = 0;
  if (!lib.NutritionAndCalculator(state, calc)) return;
  penlib::Rect r{375, 119, 174, 162};
  uint16_t status = 0;
  AgainstFloor against(state, floor);
  for (auto _ : state) {
    uint16_t saved =
        CallOp(Op::WinSaveBits, {machine::PointerArg(&r), machine::PointerArg(&status)}).ax;
    lib.Draw(calc, 1);
    CallOp(Op::WinRestoreBits, {machine::WordArg(saved), machine::WordArg(375),
                                machine::WordArg(119), machine::PointerArg(&status)});
  }
}
BENCHMARK(BM_CalculatorPopUp);

// One calculator key as the program shows it: the display field wiped with 17 blanks and drawn,
// then given the new text and drawn again.
void BM_CalculatorKey(benchmark::State& state) {
  const double floor = MemcpyFloorNs();
  Library lib;
  uint16_t calc = 0;
  if (!lib.NutritionAndCalculator(state, calc)) return;
  lib.Draw(calc, 1);
  static const char blanks[] = "                 ";
  static const char texts[2][8] = {"1234.5", "17"};
  int k = 0;
  AgainstFloor against(state, floor);
  for (auto _ : state) {
    uint16_t index = CallOp(Op::FrmGetFieldIndex, {machine::WordArg(calc), machine::WordArg(3)}).ax;
    penlib::TextDescriptor blank{blanks, 17};
    CallOp(Op::FrmSetObjectData, {machine::WordArg(calc), machine::WordArg(index),
                                  machine::WordArg(3), machine::PointerArg(&blank)});
    lib.Draw(calc, 0);
    const char* t = texts[k++ & 1];
    penlib::TextDescriptor text{t, static_cast<uint16_t>(std::strlen(t))};
    CallOp(Op::FrmSetObjectData, {machine::WordArg(calc), machine::WordArg(index),
                                  machine::WordArg(3), machine::PointerArg(&text)});
    lib.Draw(calc, 0);
  }
}
BENCHMARK(BM_CalculatorKey);

// The whole panel painted white and black in turn, against memset of the packed panel.
void BM_FullPanelFill(benchmark::State& state) {
  const double floor = MemsetFloorNs();
  Library lib;
  penlib::Rect r{0, 0, 640, 400};
  AgainstFloor against(state, floor);
  int k = 0;
  for (auto _ : state) {
    penlib::FillRect(penlib::ScreenCanvas(), r.left, r.top, r.width, r.height, (k++ & 1) != 0);
  }
}
BENCHMARK(BM_FullPanelFill);

// One 8 x 16 glyph of the system font, its cell painted whole, at a byte boundary and off it,
// against a packed glyph OR-ed in.
void BM_Glyph(benchmark::State& state) {
  const double floor = PackedGlyphFloorNs();
  Library lib;
  const penlib::Canvas screen = penlib::ScreenCanvas();
  const penlib::FontFace& face = penlib::Rt().systemFont;
  const int x = static_cast<int>(state.range(0));
  AgainstFloor against(state, floor);
  int k = 0;
  for (auto _ : state) {
    penlib::DrawText(screen, face, "A", 1, x + 8 * (k & 31), 100);
    ++k;
  }
}
BENCHMARK(BM_Glyph)->ArgName("x")->Arg(80)->Arg(83);

}  // namespace

BENCHMARK_MAIN();
