// The stand-in tablet on the desktop: the host's start-up (host/core/host_main.h) running the
// demonstration, with the kiosk's visits each in a process of its own.
#include "app/startup.h"
#include "host/core/host_main.h"
#include "host/desktop/backends.h"
#include "host/desktop/visits.h"

int main(int argc, char** argv) {
  return HostMain(
      argc, argv,
      HostPlatform{
          .program = OrsaMain, .backends = DesktopBackends(), .kioskVisits = RunKioskVisits});
}
