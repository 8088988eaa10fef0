// FindOnPath(): the folders of PATH (or the system's default) walked in order, each candidate
// stat()ed and checked with access(). Used by the program's start-up, the visit summary (for
// gnuplot) and the window tests (for Xvfb and xdotool).
#include "machine/path_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace machine {
namespace {

bool IsProgram(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string DefaultPath() {
  size_t n = ::confstr(_CS_PATH, nullptr, 0);
  if (n == 0) return "/bin:/usr/bin";
  std::string path(n, '\0');
  ::confstr(_CS_PATH, path.data(), n);
  path.resize(n - 1);
  return path;
}

}  // namespace

std::string FindOnPath(const std::string& name) {
  if (name.empty()) return "";
  const char* env = std::getenv("PATH");
  const std::string dirs = env ? env : DefaultPath();
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (IsProgram(candidate)) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

}  // namespace machine
