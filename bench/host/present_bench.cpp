// The window's cost of a stroke: 500 pen moves, each inking a few pixels and presenting the
// panel, as the library does while it inks, with the moves coming every 8 ms (a 125 Hz mouse).
// The CPU column is what drawing the stroke costs the host's process.
//
// Without a display it runs on SDL's dummy video driver and software renderer (a 1024 x 768
// screen: scale 1); under a virtual X server the window is a real one, at scale 2:
//
//   xvfb-run -s "-screen 0 1920x1080x24" env SDL_RENDER_DRIVER=software host_present_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/sdl_backend.h"

namespace {

void BM_StrokeOf500Moves(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 0);
  SdlBackend::Settings settings;
  settings.scale = 2;
  std::string error;
  auto backend = SdlBackend::Create(settings, error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> panel(penlib::kPanelPixelsWide * penlib::kPanelPixelsHigh, 0);
  backend->Present(panel.data());
  penlib::InputEvent e;
  for (auto _ : state) {
    for (int i = 0; i < 500; ++i) {
      int x = 70 + i, y = 100 + (i * 7) % 200;
      for (int d = 0; d < 3; ++d) panel[static_cast<size_t>(y + d) * 640 + x] = 1;
      backend->Present(panel.data());
      backend->WaitInput(e, 8);
    }
  }
}
BENCHMARK(BM_StrokeOf500Moves)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
