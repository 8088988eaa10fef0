// The window's X id and display from SDL, and the X requests the window backend makes itself:
// the frame asked for before the window is shown, the window's map state, mapping it again,
// pixels put into it.
#include "host/desktop/x_window.h"

#if ORSA_X11
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <bit>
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

struct Painter::State {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  unsigned long black = 0;
};

std::unique_ptr<Painter> Painter::Open(SDL_Window* window) {
  SDL_SysWMinfo wm;
  if (!X11Info(window, wm)) return nullptr;
  auto s = std::make_unique<State>();
  s->display = wm.info.x11.display;
  s->window = wm.info.x11.window;
  XWindowAttributes a;
  if (!XGetWindowAttributes(s->display, s->window, &a) || !a.visual) return nullptr;
  // SDL takes a direct-colour visual where there is one, with a colour map that gives each
  // channel's value as it is: its pixels are then those of true colour.
  const Visual& v = *a.visual;
  if ((v.c_class != TrueColor && v.c_class != DirectColor) || v.red_mask != 0xFF0000 ||
      v.green_mask != 0xFF00 || v.blue_mask != 0xFF || (a.depth != 24 && a.depth != 32)) {
    return nullptr;
  }
  // The image format of that depth: 32 bits a pixel.
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(s->display, &count);
  bool fourBytes = false;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == a.depth) fourBytes = formats[i].bits_per_pixel == 32;
  }
  if (formats) XFree(formats);
  if (!fourBytes) return nullptr;
  s->visual = a.visual;
  s->depth = a.depth;
  // With an alpha channel (depth 32) the black of the margins is opaque.
  s->black = a.depth == 32 ? 0xFF000000UL : 0;
  XGCValues values{};
  values.graphics_exposures = False;
  values.foreground = s->black;
  s->gc = XCreateGC(s->display, s->window, GCGraphicsExposures | GCForeground, &values);
  if (!s->gc) return nullptr;
  return std::unique_ptr<Painter>(new Painter(std::move(s)));
}

Painter::Painter(std::unique_ptr<State> s) : s_(std::move(s)) {}

Painter::~Painter() {
  XFreeGC(s_->display, s_->gc);
}

void Painter::Fill(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  XFillRectangle(s_->display, s_->window, s_->gc, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h));
}

void Painter::Put(const uint32_t* pixels, size_t pitchBytes, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // An image over the caller's pixels, in this machine's byte order: Xlib turns them into the
  // server's on the way if it differs.
  XImage image{};
  image.width = w;
  image.height = h;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(pixels));
  image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = s_->depth;
  image.bytes_per_line = static_cast<int>(pitchBytes);
  image.bits_per_pixel = 32;
  image.red_mask = s_->visual->red_mask;
  image.green_mask = s_->visual->green_mask;
  image.blue_mask = s_->visual->blue_mask;
  if (!XInitImage(&image)) return;
  XPutImage(s_->display, s_->window, s_->gc, &image, 0, 0, x, y, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
}

void Painter::Flush() {
  XFlush(s_->display);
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

struct Painter::State {};

std::unique_ptr<Painter> Painter::Open(SDL_Window*) {
  return nullptr;
}

Painter::Painter(std::unique_ptr<State> s) : s_(std::move(s)) {}

Painter::~Painter() = default;

void Painter::Fill(int, int, int, int) {}

void Painter::Put(const uint32_t*, size_t, int, int, int, int) {}

void Painter::Flush() {}

#endif

}  // namespace x_window
