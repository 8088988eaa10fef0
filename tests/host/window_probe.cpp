// Opens the window backend with the host's options and prints every input it receives, one
// line each ("down X Y", "move X Y", "up X Y", "key K"), until the run is ended. The panel shows
// blocks and lines one pixel wide (ProbePanel). Given --tell-drawing first, it says how the
// window draws ("drawing surface (...)") before "ready"; given --invert-at-pen first, each pen
// down inverts the panel's square around it (ProbeInvert) and presents just that square.
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/core/run_end.h"
#include "host/desktop/backends.h"
#include "host/desktop/sdl_backend.h"
#include "host/desktop/window.h"
#include "tests/host/probe_panel.h"

int main(int argc, char** argv) {
  bool tellDrawing = false, invertAtPen = false;
  for (; argc > 1; ++argv, --argc) {
    if (std::strcmp(argv[1], "--tell-drawing") == 0) {
      tellDrawing = true;
    } else if (std::strcmp(argv[1], "--invert-at-pen") == 0) {
      invertAtPen = true;
    } else {
      break;
    }
    argv[1] = argv[0];
  }
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  InstallSignalHandlers();
  int code = 1;
  LinkWindow();  // the window linked here, not the program's module
  auto backend = CreateBackend(DesktopBackends(), options, error, code);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return code;
  }
  std::vector<uint8_t> panel = ProbePanel();
  backend->Present(panel.data(), penlib::kWholePanel);
  if (tellDrawing) {
    std::printf("drawing %s\n", static_cast<SdlBackend*>(backend.get())->drawing().c_str());
  }
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    penlib::InputEvent e;
    if (!backend->WaitInput(e, -1)) continue;
    switch (e.type) {
      case penlib::InputEvent::Type::kPenDown:
        std::printf("down %d %d\n", e.x, e.y);
        if (invertAtPen) backend->Present(panel.data(), ProbeInvert(panel, e.x, e.y));
        break;
      case penlib::InputEvent::Type::kPenMove:
        std::printf("move %d %d\n", e.x, e.y);
        break;
      case penlib::InputEvent::Type::kPenUp:
        std::printf("up %d %d\n", e.x, e.y);
        break;
      case penlib::InputEvent::Type::kKey:
        std::printf("key %d\n", e.key);
        break;
      default:
        break;
    }
    std::fflush(stdout);
  }
}
