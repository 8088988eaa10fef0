// The desktop's table of backends: the headless player (--headless; it refuses --record, which
// writes what is done in a window) and the window (its module loaded, window.h, which opens the
// recording's file before the window; in a build without a window, a one-line message). Given
// to the start-up by main; used by the window probe test.
#include "host/desktop/backends.h"

#include "host/core/run_end.h"
#include "host/desktop/headless_backend.h"
#if ORSA_WINDOW
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "host/desktop/window.h"
#endif

namespace {

bool AsksHeadless(const HostOptions& options) {
  return options.headless;
}

bool HeadlessTakes(const HostOptions& options, std::string& error) {
  if (options.record.empty()) return true;
  error = "--record writes what is done in a window; it does not go with --headless";
  return false;
}

std::unique_ptr<HostBackend> CreateHeadless(const HostOptions& options, script::Script steps,
                                            std::string&, int&) {
  return std::make_unique<HeadlessBackend>(std::move(steps), options.snapshots);
}

#if ORSA_WINDOW
constexpr const char* kWindowModule = ORSA_WINDOW_MODULE;

// The window linked into this executable, or the module's, once it is loaded.
OpenWindowFunction windowOpener = nullptr;

// The folder of this executable, with its slash; empty when the system does not tell it.
std::string ExecutableFolder() {
  char self[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
  if (n <= 0) return "";
  const std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

// The window's opener: the linked one, or the module's, loaded the first time from beside this
// executable (a build folder, or a folder the program was copied to with it) or from where it is
// installed (ORSA_WINDOW_MODULE_DIR from the executable's folder). Only those two places are
// tried, both found from the executable's own file, never from the environment. Null with the
// reason in `error` when the module cannot be loaded.
OpenWindowFunction WindowOpener(std::string& error) {
  if (windowOpener) return windowOpener;
  const std::string folder = ExecutableFolder();
  std::string why;
  for (const std::string& dir : {folder, folder + ORSA_WINDOW_MODULE_DIR "/"}) {
    const std::string path = dir + kWindowModule;
    if (::access(path.c_str(), F_OK) != 0) continue;
    // Kept loaded for the whole run: the window's end hooks run its code as the process ends.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry =
        module ? reinterpret_cast<OpenWindowFunction (*)()>(::dlsym(module, "orsa_window_opener"))
               : nullptr;
    if (entry) return windowOpener = entry();
    const char* reason = ::dlerror();
    why = "the window's module " + path + " cannot be loaded (" + (reason ? reason : "no entry") +
          ")";
    break;
  }
  error = why.empty() ? std::string("the window's module ") + kWindowModule +
                            " is not beside the program nor where it is installed"
                      : why;
  error += "; to run without a display use --headless --script FILE";
  return nullptr;
}
#endif

std::unique_ptr<HostBackend> CreateWindow(const HostOptions& options, script::Script steps,
                                          std::string& error, int& exitCode) {
#if ORSA_WINDOW
  OpenWindowFunction open = WindowOpener(error);
  if (!open) {
    exitCode = kExitNoDisplay;
    return nullptr;
  }
  return open(options, std::move(steps), error, exitCode);
#else
  (void)steps;
  error = "this build has no window: run it with --headless --script FILE";
  exitCode = kExitNoDisplay;
  return nullptr;
#endif
}

constexpr BackendDriver kDesktopBackends[] = {
    {.name = "headless", .asks = AsksHeadless, .takes = HeadlessTakes, .create = CreateHeadless},
    {.name = "window", .asks = AsksAlways, .takes = nullptr, .create = CreateWindow},
};

}  // namespace

#if ORSA_WINDOW
void SetWindowOpener(OpenWindowFunction open) {
  windowOpener = open;
}
#endif

BackendTable DesktopBackends() {
  return kDesktopBackends;
}
