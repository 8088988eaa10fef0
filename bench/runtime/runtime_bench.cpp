// Drawing a full-screen form with a 640 x 400 picture, and saving and restoring a 174 x 162
// area (the calculator's), each beside a plain copy and a plain fill of a whole panel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/runtime/library_call.h"
#include "formats/operations.h"
#include "formats/resource_format.h"
#include "machine/machine.h"
#include "penlib/core/abi.h"
#include "penlib/penlib.h"
#include "penlib/rsc/resources.h"
#include "penlib/ui/runtime.h"
#include "penlib/ui/windows.h"
#include "resources/tools/bitmap_encode.h"
#include "resources/tools/container.h"
#include "resources/tools/form_source.h"

namespace {

constexpr size_t kPanelBytes = 640 * 400;

using ops::Op;
using orsa_bench::CallOp;

// The library opened without a backend, and a page with a full-screen picture and buttons.
struct Library {
  uint16_t page = 0;
  Library() {
    machine::ResetMemory();
    penlib::Install(orsa_bench::kLibraryVector, penlib::Config{});
    CallOp(Op::LibOpen, {});
    auto w = std::make_unique<penlib::Window>();
    w->bounds = penlib::Rect{0, 0, 640, 400};
    w->form = std::make_unique<penlib::Form>();
    w->form->bounds = w->bounds;
    auto bitmap = std::make_shared<penlib::Bitmap>();
    bitmap->width = 640;
    bitmap->height = 400;
    bitmap->pixels.resize(kPanelBytes);
    for (size_t i = 0; i < kPanelBytes; ++i) bitmap->pixels[i] = (i * 7919 >> 3) & 1;
    penlib::FormPicture p;
    p.rect = penlib::Rect{-3, -14, -1, -1};
    p.bitmap = bitmap;
    w->form->pictures.push_back(p);
    for (int i = 0; i < 3; ++i) {
      penlib::FormControl c;
      c.id = static_cast<uint16_t>(1000 + i);
      c.bounds = penlib::Rect{static_cast<int16_t>(77 + 200 * i), 362, 105, 20};
      c.caption = "TELL ME MORE";
      c.drawn = 1;
      w->form->controls.push_back(c);
    }
    penlib::FormLabel l;
    l.rect = penlib::Rect{77, 122, -1, -1};
    l.text = "This short demonstration highlighted many of the key features\r\nof the tablet";
    w->form->labels.push_back(l);
    page = penlib::AddWindow(std::move(w));
  }
  ~Library() {
    CallOp(Op::LibClose, {});
    penlib::Uninstall();
  }
};

void BM_DrawFullScreenForm(benchmark::State& state) {
  Library lib;
  for (auto _ : state) {
    CallOp(Op::FrmDrawForm, {machine::WordArg(lib.page), machine::WordArg(1), machine::WordArg(1)});
  }
}
BENCHMARK(BM_DrawFullScreenForm);

void BM_SaveRestoreCalculatorArea(benchmark::State& state) {
  Library lib;
  CallOp(Op::FrmDrawForm, {machine::WordArg(lib.page), machine::WordArg(1), machine::WordArg(1)});
  penlib::Rect r{375, 119, 174, 162};
  uint16_t status = 0;
  for (auto _ : state) {
    uint16_t h =
        CallOp(Op::WinSaveBits, {machine::PointerArg(&r), machine::PointerArg(&status)}).ax;
    CallOp(Op::WinRestoreBits, {machine::WordArg(h), machine::WordArg(375), machine::WordArg(119),
                                machine::PointerArg(&status)});
  }
}
BENCHMARK(BM_SaveRestoreCalculatorArea);

// Every page of the demonstration as it is shipped: its form read from the resource container
// and drawn whole, picture included.
void BM_DrawPage(benchmark::State& state) {
  Library lib;
  uint16_t status = 0;
  uint16_t file = CallOp(Op::RscOpenResourceFile,
                         {machine::PointerArg(ORSA_CONTAINER), machine::PointerArg(&status)})
                      .ax;
  uint16_t form = CallOp(Op::FrmInitForm, {machine::WordArg(static_cast<uint16_t>(state.range(0))),
                                           machine::PointerArg(&status)})
                      .ax;
  CallOp(Op::RscCloseResourceFile, {machine::WordArg(file), machine::PointerArg(&status)});
  if (status != 0) {
    state.SkipWithError("the page's form could not be read");
    return;
  }
  for (auto _ : state) {
    CallOp(Op::FrmDrawForm, {machine::WordArg(form), machine::WordArg(1), machine::WordArg(1)});
  }
}
// introForm, instructionsForm, entreeForm, chickenForm, seafoodForm, beefForm, extrasForm,
// nutritionForm, checkForm, closingForm, finalForm.
BENCHMARK(BM_DrawPage)
    ->ArgName("form")
    ->Arg(0x801D)
    ->Arg(0x802C)
    ->Arg(0x8022)
    ->Arg(0x8011)
    ->Arg(0x8017)
    ->Arg(0x800B)
    ->Arg(0x802E)
    ->Arg(0x8027)
    ->Arg(0x8042)
    ->Arg(0x8040)
    ->Arg(0x804C);

// The heaviest form the reader takes: every limit on what a form may ask to draw reached at
// once (penlib/rsc/resources.h). Sixteen labels each showing a 1,024-character text of lines of
// 80 across the panel, fifteen pictures of the whole panel, and check boxes for the rest of the
// objects; read from a container through the library as a page is, then drawn whole, upright
// and turned half round.
std::string HeaviestFormContainer() {
  rscbuild::FormSource f;
  f.id = 0x8000;
  f.bounds = {0, 0, -1, -1};
  std::string text;
  while (text.size() + 82 <= penlib::rsc::kFormTextLimit / 16)
    text += std::string(80, 'W') + "\r\n";
  text.resize(penlib::rsc::kFormTextLimit / 16, 'W');
  f.texts = {text};
  for (int i = 0; i < 16; ++i) {
    f.labels.push_back({0, {0, static_cast<int16_t>(16 * i), -1, -1}, 1, 0});
  }
  for (int i = 0; i < 15; ++i) f.pictures.push_back({0, {0, 0, -1, -1}, 0x8100});
  while (f.labels.size() + f.pictures.size() + f.controls.size() < penlib::rsc::kFormObjectLimit) {
    const auto at = static_cast<int16_t>(f.controls.size() % 600);
    f.controls.push_back({0, {at, at, 0, 0}, 0, 0, 1, 1});
  }
  pictures::Picture picture;
  picture.width = 640;
  picture.height = 400;
  picture.pixels.resize(kPanelBytes);
  for (size_t i = 0; i < kPanelBytes; ++i) picture.pixels[i] = (i * 7919 >> 3) & 1;
  std::vector<uint8_t> container;
  rscbuild::BuildContainer({{0x8000, rscfmt::kRscTypeForm, rscbuild::CompileForm(f)},
                            {0x8100, rscfmt::kRscTypeBitmap, rscbuild::EncodeBitmap(picture)}},
                           0, container, nullptr);
  const std::string path = std::filesystem::temp_directory_path() / "orsa-heaviest-form.rsc";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(container.data()),
             static_cast<std::streamsize>(container.size()));
  return path;
}

void BM_DrawHeaviestForm(benchmark::State& state) {
  Library lib;
  const std::string path = HeaviestFormContainer();
  uint16_t status = 0;
  uint16_t file = CallOp(Op::RscOpenResourceFile,
                         {machine::PointerArg(path.c_str()), machine::PointerArg(&status)})
                      .ax;
  uint16_t form =
      CallOp(Op::FrmInitForm, {machine::WordArg(0x8000), machine::PointerArg(&status)}).ax;
  CallOp(Op::RscCloseResourceFile, {machine::WordArg(file), machine::PointerArg(&status)});
  std::filesystem::remove(path);
  if (status != 0) {
    state.SkipWithError("the heaviest form was refused");
    return;
  }
  const auto o = static_cast<uint16_t>(state.range(0));
  CallOp(Op::WinSetOrientation, {machine::WordArg(o)});
  for (auto _ : state) {
    CallOp(Op::FrmDrawForm, {machine::WordArg(form), machine::WordArg(1), machine::WordArg(1)});
  }
}
BENCHMARK(BM_DrawHeaviestForm)
    ->ArgName("orientation")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// The hand's highlight on the introduction (a 150 x 200 button inverted), upright and with the
// display turned half round (the left-hand view).
void BM_InvertHandButton(benchmark::State& state) {
  Library lib;
  penlib::Rt().displayOrientation = static_cast<uint8_t>(state.range(0));
  const penlib::Canvas screen = penlib::ScreenCanvas();
  for (auto _ : state) {
    penlib::InvertRect(screen, 140, 90, 150, 200);
    benchmark::DoNotOptimize(penlib::PanelBits());
  }
}
BENCHMARK(BM_InvertHandButton)->ArgName("orientation")->Arg(0)->Arg(2);

void BM_MemcpyPanel(benchmark::State& state) {
  std::vector<uint8_t> a(kPanelBytes, 1), b(kPanelBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kPanelBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyPanel);

void BM_MemsetPanel(benchmark::State& state) {
  std::vector<uint8_t> a(kPanelBytes);
  for (auto _ : state) {
    std::memset(a.data(), static_cast<int>(state.iterations() & 1), kPanelBytes);
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetPanel);

}  // namespace

BENCHMARK_MAIN();
