// A resource container as the program loads it: the bytes become the program's resource file,
// the program's start-up creates its twelve forms and takes its font from it, shows every page
// it could create, and shuts down. Then every resource of the ids the program uses is taken
// through the library once more: set as the font and created as a form, whatever its type.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/startup.h"
#include "machine/machine.h"
#include "penlib/penlib.h"

namespace {

constexpr uint8_t kVector = 0x60;
constexpr uint16_t kFirstId = 0x8000, kLastId = 0x804F;

// The input as a file of its own that the library opens by name.
class MemoryFile {
 public:
  MemoryFile(const uint8_t* data, size_t size) {
    fd_ = memfd_create("container", 0);
    if (fd_ < 0) return;
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  const char* Path() const { return path_.empty() ? nullptr : path_.c_str(); }

 private:
  int fd_ = -1;
  std::string path_;
};

FormHandle* const kPages[] = {&introForm,   &instructionsForm, &entreeForm, &chickenForm,
                              &seafoodForm, &beefForm,         &extrasForm, &nutritionForm,
                              &checkForm,   &closingForm,      &calcForm,   &finalForm};

void EveryResourceThroughTheLibrary(const char* path) {
  ErrorWord status = 0;
  uint16_t file = RscOpenResourceFile(path, &status);
  if (status != 0) return;
  for (uint16_t id = kFirstId; id <= kLastId; ++id) {
    uint16_t type = 0;
    ErrorWord got = 0;
    const void* resource = RscGetResource(id, &type, &got);
    if (got != 0 || !resource) continue;
    FontPtr before = FntSetFont(resource);
    WinDrawChars("0123456789 TOO BIG", 18, 4, 4);
    (void)FntLineHeight();
    (void)FntCharWidth();
    FntSetFont(before);
    ErrorWord made = 0;
    FormHandle form = FrmInitForm(id, &made);
    if (made != 0) continue;
    FrmDrawForm(form, 1, 1);
    FrmDeleteForm(&form, &made);
  }
  RscCloseResourceFile(file, &status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  if (!file.Path()) return 0;
  machine::ResetMemory();
  machine::Services services;
  services.write = [](const char*, size_t) {};
  services.readKey = [] { return -1; };
  machine::SetServices(services);
  penlib::Install(kVector, penlib::Config{});

  ApiAttach();
  resourceFilePath = file.Path();
  startupStatus = LoadResources();
  previousFont = FntSetFont(demoFont);
  for (FormHandle* page : kPages) {
    if (*page != kNoForm) ShowForm(*page);
  }
  EveryResourceThroughTheLibrary(file.Path());
  FntSetFont(previousFont);
  ShutDown();
  currentForm = kNoForm;
  demoFont = previousFont = nullptr;

  penlib::Uninstall();
  machine::ResetServices();
  return 0;
}
