// The window's X id and display from SDL, and the X requests the window backend makes itself:
// the frame asked for before the window is shown, the window's map state, mapping it again.
#include "host/desktop/x_window.h"

#if ORSA_X11
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>
#endif

namespace x_window {

#if ORSA_X11

namespace {

bool X11Info(SDL_Window* window, SDL_SysWMinfo& wm) {
  SDL_VERSION(&wm.version);
  return window && SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11;
}

// A property of `count` 32-bit values of `type` on `w`; false when it is not there as such.
bool Property(Display* display, Window w, const char* name, Atom type, long count,
              std::vector<long>& values) {
  values.clear();
  Atom atom = XInternAtom(display, name, True);
  if (atom == None) return false;
  Atom actual = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, w, atom, 0, count, False, type, &actual, &format, &n, &after,
                         &data) != Success) {
    return false;
  }
  if (data && actual == type && format == 32 && n == static_cast<unsigned long>(count)) {
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + n);
  }
  if (data) XFree(data);
  return !values.empty();
}

}  // namespace

bool AskFrame(SDL_Window* window, std::array<int, 4>& frame) {
  SDL_SysWMinfo wm;
  if (!X11Info(window, wm)) return false;
  Display* display = wm.info.x11.display;
  const Window root = DefaultRootWindow(display);
  // A window manager of today says it runs on the root window; none: no frame to wait for.
  std::vector<long> values;
  if (!Property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1, values)) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = wm.info.x11.window;
  e.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  e.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
  for (int tries = 0; tries < 25; ++tries) {
    if (Property(display, wm.info.x11.window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4, values)) {
      // The property's order: left, right, top, bottom.
      frame = {static_cast<int>(values[2]), static_cast<int>(values[0]),
               static_cast<int>(values[3]), static_cast<int>(values[1])};
      return true;
    }
    SDL_Delay(8);
  }
  return false;
}

State StateOf(SDL_Window* window) {
  SDL_SysWMinfo wm;
  if (!X11Info(window, wm)) return State::kUnknown;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(wm.info.x11.display, wm.info.x11.window, &attributes)) {
    return State::kGone;
  }
  return attributes.map_state == IsViewable ? State::kShown : State::kHidden;
}

unsigned long Id(SDL_Window* window) {
  SDL_SysWMinfo wm;
  return X11Info(window, wm) ? wm.info.x11.window : 0;
}

void ShowAgain(SDL_Window* window) {
  SDL_SysWMinfo wm;
  if (!X11Info(window, wm)) return;
  XMapRaised(wm.info.x11.display, wm.info.x11.window);
  XFlush(wm.info.x11.display);
}

void BeforeLettingGo(SDL_Window* window) {
  SDL_SysWMinfo wm;
  if (!X11Info(window, wm)) return;
  XEvent e{};
  e.xunmap.type = UnmapNotify;
  e.xunmap.display = wm.info.x11.display;
  e.xunmap.event = wm.info.x11.window;
  e.xunmap.window = wm.info.x11.window;
  XPutBackEvent(wm.info.x11.display, &e);
}

void Sync(SDL_Window* window) {
  SDL_SysWMinfo wm;
  if (X11Info(window, wm)) XSync(wm.info.x11.display, False);
}

#else

bool AskFrame(SDL_Window*, std::array<int, 4>&) {
  return false;
}

State StateOf(SDL_Window*) {
  return State::kUnknown;
}

unsigned long Id(SDL_Window*) {
  return 0;
}

void ShowAgain(SDL_Window*) {}

void BeforeLettingGo(SDL_Window*) {}

void Sync(SDL_Window*) {}

#endif

}  // namespace x_window
