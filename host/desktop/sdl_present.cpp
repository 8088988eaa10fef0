// Presenter: a renderer with a texture of the turned picture (enlarged at the whole scale first
// where sharp scaling asks for it), or, on SDL's software renderer or OpenGL drawn by the
// processor, the changed rectangle drawn straight into the window's surface: on X into the
// window itself, a band of rows at a time, elsewhere into SDL's surface. Used by SdlBackend.
#include "host/desktop/sdl_present.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The most pixels drawn at a time on X before they are sent on (64 KB): a band of rows of the
// changed rectangle, never a frame buffer of the window's size.
constexpr size_t kBandPixels = 16384;

// OpenGL drawn by the processor: Mesa's software rasterisers.
bool SoftwareGl(const SDL_RendererInfo& info, std::string& driver) {
  if (std::strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext()) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (!name) return false;
  driver = reinterpret_cast<const char*>(name);
  std::string lower = driver;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (lower.find(soft) != std::string::npos) return true;
  }
  return false;
}

// Why no renderer can be faster than the window's own surface, told before any renderer is made
// (making one loads the graphics driver, and OpenGL on the processor its threads): SDL's
// software renderer asked for by name, OpenGL asked to draw on the processor, Mesa asked for one
// of its software rasterisers, or a machine with no graphics device at all. Empty when a renderer
// may have graphics hardware to draw with.
std::string SoftwareOnly() {
  const char* driver = SDL_getenv("SDL_RENDER_DRIVER");
  if (driver && SDL_strcasecmp(driver, "software") == 0) return "SDL_RENDER_DRIVER=software";
  const char* gl = SDL_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (gl && *gl && std::strcmp(gl, "0") != 0) return "LIBGL_ALWAYS_SOFTWARE";
  // Mesa told which of its drivers to take: its software rasterisers.
  for (const char* variable : {"GALLIUM_DRIVER", "MESA_LOADER_DRIVER_OVERRIDE"}) {
    const char* value = SDL_getenv(variable);
    if (!value) continue;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "kms_swrast", "swr"}) {
      if (SDL_strcasecmp(value, soft) == 0) return std::string(variable) + "=" + value;
    }
  }
#ifdef __linux__
  // The kernel's direct rendering devices: without any, every renderer is a software one.
  const char* video = SDL_getenv("SDL_VIDEODRIVER");
  const bool windowSystem = !video || std::strcmp(video, "dummy") != 0;
  if (windowSystem && access("/dev/dri", F_OK) != 0) return "no graphics device";
#endif
  return "";
}

SDL_Rect ToSdl(const view::Rect& r) {
  return SDL_Rect{r.x, r.y, r.w, r.h};
}

// The part of `r` inside 0, 0, width, height.
view::Rect Clip(const view::Rect& r, int width, int height) {
  int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
  if (x1 <= x0 || y1 <= y0) return view::Rect{};
  return view::Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Presenter::~Presenter() {
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (picture_) SDL_DestroyTexture(picture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

bool Presenter::Open(SDL_Window* window, std::string& error) {
  window_ = window;
  const char* asked = SDL_getenv(kDrawVariable);
  const bool surfaceAsked = asked && std::strcmp(asked, "surface") == 0;
  const bool composeAsked = asked && std::strcmp(asked, "compose") == 0;
  // A renderer the graphics hardware draws with. A software renderer, and OpenGL on a software
  // rasteriser (a virtual machine, a remote display, a PC without its graphics driver), redraw
  // the whole window on the processor every frame, with many threads: the window's own surface,
  // where only what changed is drawn and sent on, costs a small part of that.
  // Where it is known beforehand that no renderer has graphics hardware, none is made.
  const std::string softwareOnly = SoftwareOnly();
  if (!surfaceAsked && !composeAsked && !softwareOnly.empty()) what_ = softwareOnly;
  if (!surfaceAsked && (composeAsked || softwareOnly.empty())) {
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
      std::string driver;
      bool software = (info.flags & SDL_RENDERER_SOFTWARE) || SoftwareGl(info, driver);
      what_ = driver.empty() ? info.name : std::string(info.name) + " on " + driver;
      if (software && !composeAsked) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
      }
    }
  }
  if (!renderer_) {
    // The window system's own frame buffer, not one SDL would emulate with a renderer: on X the
    // window's pixels on the server, elsewhere SDL's surface of the window.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!composeAsked) painter_ = x_window::Painter::Open(window);
    if (painter_ || (!composeAsked && SDL_GetWindowSurface(window))) {
      drawing_ = Drawing::kSurface;
      what_ = what_.empty()          ? "window surface"
              : softwareOnly.empty() ? "window surface, not " + what_
                                     : "window surface, " + what_;
      return true;
    }
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) what_ = info.name;
  }
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  drawing_ = Drawing::kCompose;
  return true;
}

void Presenter::DrawableSize(int& width, int& height) const {
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else {
    SDL_GetWindowSizeInPixels(window_, &width, &height);
  }
}

void Presenter::Draw(const uint8_t* panel, view::Rotation rotation, const view::Layout& layout,
                     const view::Rect& changed, bool all) {
  if (drawing_ == Drawing::kSurface) {
    DrawSurface(panel, rotation, layout, changed, all);
  } else {
    Compose(panel, rotation, layout, changed, all);
  }
}

void Presenter::Compose(const uint8_t* panel, view::Rotation rotation, const view::Layout& layout,
                        const view::Rect& changed, bool all) {
  const int vw = view::ViewWidth(rotation), vh = view::ViewHeight(rotation);
  if (pictureQuarters_ != rotation.quarters || !picture_) {
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, vw, vh);
    if (!picture_) return;
    pictureQuarters_ = rotation.quarters;
    all = true;
  }
  bool enlarge = layout.sharp && !noEnlarged_;
  if (enlarge && (!enlarged_ || enlargedScale_ != layout.scale || all)) {
    int w = 0, h = 0;
    if (enlarged_) SDL_QueryTexture(enlarged_, nullptr, nullptr, &w, &h);
    if (!enlarged_ || w != vw * layout.scale || h != vh * layout.scale) {
      if (enlarged_) SDL_DestroyTexture(enlarged_);
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    vw * layout.scale, vh * layout.scale);
      if (!enlarged_) {
        // No drawing into textures: the picture is brought to size with linear filtering in
        // one step, softer at the edges.
        noEnlarged_ = true;
        enlarge = false;
      }
      all = true;
    }
    enlargedScale_ = layout.scale;
  }
  view::Rect part = all ? view::Rect{0, 0, vw, vh} : view::PanelRectInView(rotation, changed);
  if (part.w > 0 && part.h > 0) {
    // Only the changed part is turned into pixels.
    view::RenderRect(rotation, panel, part, pixels_);
    SDL_Rect r = ToSdl(part);
    SDL_UpdateTexture(picture_, &r, pixels_.data(), part.w * static_cast<int>(sizeof(uint32_t)));
    if (enlarge) {
      // Enlarged by the whole scale with nearest-pixel.
      SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
      SDL_SetRenderTarget(renderer_, enlarged_);
      SDL_Rect big{r.x * layout.scale, r.y * layout.scale, r.w * layout.scale, r.h * layout.scale};
      SDL_RenderCopy(renderer_, picture_, &r, &big);
      SDL_SetRenderTarget(renderer_, nullptr);
    }
  }
  SDL_Texture* shown = enlarge ? enlarged_ : picture_;
  SDL_SetTextureScaleMode(shown, layout.sharp ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_Rect dst{layout.left, layout.top, layout.width, layout.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, shown, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

void Presenter::DrawSurface(const uint8_t* panel, view::Rotation rotation,
                            const view::Layout& layout, const view::Rect& changed, bool all) {
  scaled_.SetLayout(rotation, layout);
  const view::Rect picture{layout.left, layout.top, layout.width, layout.height};
  view::Rect part = all ? picture : scaled_.OnDevice(view::PanelRectInView(rotation, changed));
  if (painter_) {
    DrawBands(picture, part, panel, all);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  part = Clip(part, surface->w, surface->h);
  if (all) {
    SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_FillRect(surface, &whole, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  if (part.w > 0 && part.h > 0) {
    const uint32_t format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
      // Straight into the window's pixels.
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      uint8_t* at = static_cast<uint8_t*>(surface->pixels) +
                    static_cast<size_t>(part.y) * static_cast<size_t>(surface->pitch) +
                    static_cast<size_t>(part.x) * sizeof(uint32_t);
      scaled_.Draw(panel, part, reinterpret_cast<uint32_t*>(at),
                   static_cast<size_t>(surface->pitch));
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
      // Another pixel format: drawn aside and converted on the way in.
      staging_.resize(static_cast<size_t>(part.w) * static_cast<size_t>(part.h));
      scaled_.Draw(panel, part, staging_.data(), static_cast<size_t>(part.w) * sizeof(uint32_t));
      SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
          staging_.data(), part.w, part.h, 32, part.w * static_cast<int>(sizeof(uint32_t)),
          SDL_PIXELFORMAT_ARGB8888);
      if (from) {
        SDL_Rect dst = ToSdl(part);
        SDL_BlitSurface(from, nullptr, surface, &dst);
        SDL_FreeSurface(from);
      }
    }
  }
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else if (part.w > 0 && part.h > 0) {
    // Only the changed rectangle is sent on to the screen.
    SDL_Rect r = ToSdl(part);
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  }
}

void Presenter::DrawBands(const view::Rect& picture, const view::Rect& part, const uint8_t* panel,
                          bool all) {
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  if (all) {
    // The margins around the picture black, the picture itself drawn over once.
    const int pictureBottom = picture.y + picture.h, pictureRight = picture.x + picture.w;
    painter_->Fill(0, 0, width, picture.y);
    painter_->Fill(0, pictureBottom, width, height - pictureBottom);
    painter_->Fill(0, picture.y, picture.x, picture.h);
    painter_->Fill(pictureRight, picture.y, width - pictureRight, picture.h);
  }
  const view::Rect drawn = Clip(part, width, height);
  if (drawn.w > 0 && drawn.h > 0) {
    const int rows = std::max(1, std::min(drawn.h, static_cast<int>(kBandPixels) / drawn.w));
    band_.resize(static_cast<size_t>(rows) * static_cast<size_t>(drawn.w));
    const size_t pitch = static_cast<size_t>(drawn.w) * sizeof(uint32_t);
    for (int y = drawn.y; y < drawn.y + drawn.h; y += rows) {
      const int n = std::min(rows, drawn.y + drawn.h - y);
      scaled_.Draw(panel, view::Rect{drawn.x, y, drawn.w, n}, band_.data(), pitch);
      painter_->Put(band_.data(), pitch, drawn.x, y, drawn.w, n);
    }
  }
  painter_->Flush();
}
