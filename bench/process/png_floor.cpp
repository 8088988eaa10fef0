// A process that writes one picture of a blank 640 x 400 panel, PATH, and ends: the floor of a
// headless start to its first page.
#include <cstdio>
#include <string>
#include <vector>

#include "host/desktop/snapshots.h"
#include "penlib/backend.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_floor PATH\n");
    return 2;
  }
  std::vector<uint8_t> panel(penlib::kPanelBytes);
  std::string error;
  if (!WritePanelPng(argv[1], panel.data(), error)) {
    std::fprintf(stderr, "png_floor: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
