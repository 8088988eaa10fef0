// Writes the recogniser's weights (the table kWeights of penlib/ink/ink_model.inc) as their
// bytes into the file given, the page's ink-model.bin: model_weights.cpp gives them to the
// recogniser when the page has fetched them. Built with Emscripten and run under Node.js with
// the host's file system at build time.
//
//   ink_weights OUTPUT
#include <cstdio>
#include <iterator>

#include "penlib/ink/ink_model.inc"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ink_weights OUTPUT\n");
    return 2;
  }
  const auto& weights = penlib::ink::ink_model::kWeights;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || std::fwrite(weights, 1, sizeof weights, out) != sizeof weights ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "ink_weights: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
