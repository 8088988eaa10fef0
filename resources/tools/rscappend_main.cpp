// orsa-rscappend: puts a resource container behind an executable's image. A container that an
// earlier run appended is cut off first, so the command can run after every link.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "resources/tools/container.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orsa-rscappend EXECUTABLE CONTAINER\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "orsa-rscappend: cannot read '%s'\n", argv[2]);
    return 1;
  }
  std::vector<uint8_t> container((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  std::string error;
  // orsa-rscbuild writes containers with offsets for offset 0 of their own file.
  if (!rscbuild::AppendContainer(argv[1], container, 0, &error)) {
    std::fprintf(stderr, "orsa-rscappend: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
