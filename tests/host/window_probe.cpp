// Opens the window backend with the host's options and prints every input it receives, one
// line each ("down X Y", "move X Y", "up X Y", "key K"), until the run is ended.
#include <cstdio>
#include <vector>

#include "host/backends.h"
#include "host/run_end.h"

int main(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseHostOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  InstallSignalHandlers();
  int code = 1;
  auto backend = CreateBackend(options, error, code);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return code;
  }
  std::vector<uint8_t> panel(penlib::kPanelPixelsWide * penlib::kPanelPixelsHigh, 0);
  for (int x = 0; x < penlib::kPanelPixelsWide; ++x) panel[x] = 1;
  backend->Present(panel.data());
  std::puts("ready");
  std::fflush(stdout);
  for (;;) {
    penlib::InputEvent e;
    if (!backend->WaitInput(e, -1)) continue;
    switch (e.type) {
      case penlib::InputEvent::Type::kPenDown:
        std::printf("down %d %d\n", e.x, e.y);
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
