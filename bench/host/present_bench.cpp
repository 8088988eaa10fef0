// The window's cost of a stroke: 500 pen moves, each inking a few pixels and presenting the
// panel, as the library does while it inks, with the moves coming every 8 ms (a 125 Hz mouse).
// The process_cpu_s counter is what the stroke cost the whole process, every thread counted (a
// software rasteriser draws with many), from the process's resource use before and after.
//
// Each size is run as the window chooses to draw (auto: the window's own surface where there is
// no graphics hardware), composed by a renderer whatever it runs on (compose), and with each of
// SDL's renderers asked for by name (SDL_RENDER_DRIVER=software, opengl, opengles2), which the
// window must draw with as cheaply as it chooses for itself. Under a virtual X server the window is
// a real one; the server's screen size is the fullscreen size:
//
//   xvfb-run -s "-screen 0 1920x1080x24" host_present_bench
//   xvfb-run -s "-screen 0 3840x2160x24" host_present_bench
//
// Without a display it runs on SDL's dummy video driver (a 1024 x 768 screen).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/desktop/sdl_backend.h"

namespace {

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

enum Size { kScale1, kScale2, kFullscreen };
enum Drawing { kAuto, kCompose, kSoftware, kOpenGl, kOpenGlEs2 };

void BM_StrokeOf500Moves(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  const auto size = static_cast<Size>(state.range(0));
  const auto drawing = static_cast<Drawing>(state.range(1));
  unsetenv("CAFE_ORSA_DRAW");
  unsetenv("SDL_RENDER_DRIVER");
  if (drawing == kCompose) setenv("CAFE_ORSA_DRAW", "compose", 1);
  if (drawing == kSoftware) setenv("SDL_RENDER_DRIVER", "software", 1);
  if (drawing == kOpenGl) setenv("SDL_RENDER_DRIVER", "opengl", 1);
  if (drawing == kOpenGlEs2) setenv("SDL_RENDER_DRIVER", "opengles2", 1);
  SdlBackend::Settings settings;
  settings.scale = size == kScale2 ? 2 : size == kScale1 ? 1 : 0;
  settings.fullscreen = size == kFullscreen;
  std::string error;
  auto backend = SdlBackend::Create(settings, error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<uint8_t> panel(penlib::kPanelBytes, 0);
  backend->Present(panel.data(), penlib::kWholePanel);
  penlib::InputEvent e;
  backend->WaitInput(e, 200);  // the window is shown and drawn once
  double cpu = 0;
  for (auto _ : state) {
    double before = ProcessCpuSeconds();
    for (int i = 0; i < 500; ++i) {
      int x = 70 + i, y = 100 + (i * 7) % 200;
      for (int d = 0; d < 3; ++d) {
        panel[static_cast<size_t>(y + d) * penlib::kPanelRowBytes + x / 8] |=
            static_cast<uint8_t>(0x80 >> (x % 8));
      }
      backend->Present(panel.data(), penlib::PanelRect{x, y, x + 1, y + 3});
      backend->WaitInput(e, 8);
    }
    cpu += ProcessCpuSeconds() - before;
  }
  state.counters["process_cpu_s"] = cpu / static_cast<double>(state.iterations());
  view::Layout l = backend->layout();
  state.SetLabel(backend->drawing() + ", " + std::to_string(l.width) + "x" +
                 std::to_string(l.height) + (l.sharp ? " sharp" : ""));
  unsetenv("CAFE_ORSA_DRAW");
  unsetenv("SDL_RENDER_DRIVER");
}
BENCHMARK(BM_StrokeOf500Moves)
    ->ArgNames({"size", "drawing"})
    ->ArgsProduct({{kScale1, kScale2, kFullscreen},
                   {kAuto, kCompose, kSoftware, kOpenGl, kOpenGlEs2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
