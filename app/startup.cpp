// Start-up and shut-down (startup.h): OrsaMain finds the program's own file, attaches to the
// library, creates the twelve forms and loads the font with their diagnostics, takes the date,
// selects the font, shows the first page and runs the event loop; then frees the forms in
// loading order and detaches. Called by the host as the program's entry point.
#include "app/startup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "machine/machine.h"
#include "machine/path_search.h"
#include "order/check.h"

const char* resourceFilePath = nullptr;
ErrorWord startupStatus = 0;

namespace {

constexpr uint16_t kDemoFontId = 0x800A;

// A form variable keeps kNoForm when its form could not be created; the library refuses that
// handle, so drawing or freeing it does nothing.
struct FormLoad {
  FormHandle* variable;
  uint16_t resourceId;
};

const FormLoad kFormLoads[12] = {
    {&introForm, 0x801D},   {&instructionsForm, 0x802C}, {&entreeForm, 0x8022},
    {&chickenForm, 0x8011}, {&seafoodForm, 0x8017},      {&beefForm, 0x800B},
    {&extrasForm, 0x802E},  {&nutritionForm, 0x8027},    {&checkForm, 0x8042},
    {&closingForm, 0x8040}, {&calcForm, 0x804A},         {&finalForm, 0x804C},
};

char ownPath[PATH_MAX + 1];

// The status that kept the last form from being created; 0 while every form was.
ErrorWord lastFormError = 0;

void WriteStatusMessage(const char* format, unsigned status) {
  char text[80];
  int n = std::snprintf(text, sizeof text, format, status);
  if (n > 0) machine::DosWrite(text, static_cast<size_t>(n));
}

bool IsRegularFile(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool Keep(const std::string& path) {
  if (path.size() > PATH_MAX) return false;
  std::memcpy(ownPath, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

void WaitForKey() {
  (void)machine::DosReadKeyNoEcho();
}

const char* FindOwnPath(const char* argument0) {
  std::string arg = argument0 ? argument0 : "";
  if (!arg.empty() && arg.find('/') != std::string::npos) {
    if (IsRegularFile(arg.c_str()) && Keep(arg)) return ownPath;
  } else if (!arg.empty()) {
    const std::string found = machine::FindOnPath(arg);
    if (!found.empty() && Keep(found)) return ownPath;
  }
  char self[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
  if (n > 0) {
    self[n] = '\0';
    if (Keep(self)) return ownPath;
  }
  Keep(arg);
  return ownPath;
}

FormHandle LoadForm(const char* path, uint16_t resourceId, ErrorWord* status) {
  FormHandle form = kNoForm;
  uint16_t file = RscOpenResourceFile(path, status);
  if (*status == 0) {
    form = FrmInitForm(resourceId, status);
    if (*status != 0) {
      WriteStatusMessage("FrmInitForm error = %X", *status);
      WaitForKey();
      form = kNoForm;
      lastFormError = *status;
    }
  } else {
    WriteStatusMessage("RscOpenResourceFile error = %X", *status);
    WaitForKey();
    lastFormError = *status;
  }
  RscCloseResourceFile(file, status);
  return form;
}

uint16_t LoadResources() {
  startupStatus = 0;
  lastFormError = 0;
  for (const FormLoad& load : kFormLoads) {
    *load.variable = LoadForm(resourceFilePath, load.resourceId, &startupStatus);
  }
  uint16_t file = RscOpenResourceFile(resourceFilePath, &startupStatus);
  uint16_t scratch = 0;
  demoFont = RscGetResource(kDemoFontId, &scratch, &startupStatus);
  RscCloseResourceFile(file, &startupStatus);
  return startupStatus;
}

uint16_t DeleteForms() {
  ErrorWord status = 0;
  for (const FormLoad& load : kFormLoads) FrmDeleteForm(load.variable, &status);
  return status;
}

void ShutDown() {
  DeleteForms();
  ApiDetach();
}

int OrsaMain(int argc, char** argv) {
  ApiAttach();
  resourceFilePath = FindOwnPath(argc > 0 ? argv[0] : nullptr);
  startupStatus = LoadResources();
  TakeDate();
  previousFont = FntSetFont(demoFont);
  // Without a single page the loop would wait for a QUIT that cannot come: that ends the
  // start-up like any other error, with the status that kept the last form from being created.
  bool shown = startupStatus == 0 && ShowFirstPage();
  if (startupStatus == 0 && !shown) startupStatus = lastFormError;
  if (shown) {
    RunEventLoop();
  } else {
    WriteStatusMessage("Main error = %X", startupStatus);
    WaitForKey();
  }
  ShutDown();
  return startupStatus;
}
