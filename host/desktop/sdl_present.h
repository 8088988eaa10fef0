// How the window's picture reaches the screen: composed by the graphics hardware through a
// renderer, or, where there is no graphics hardware (SDL's own software renderer, or OpenGL on a
// software rasteriser), drawn by the processor into the window's own surface, sending on only
// the rectangle that changed. Both lay the picture out by the fit rule (host/core/view.h). SDL's
// header stays in the source file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/core/view.h"
#include "host/desktop/x_window.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class Presenter {
 public:
  enum class Drawing { kCompose, kSurface };

  // The environment variable that overrides the choice: "surface" or "compose".
  static constexpr const char* kDrawVariable = "CAFE_ORSA_DRAW";

  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  ~Presenter();

  // Chooses the drawing for `window`; false with the reason in `error` when it can draw neither
  // way.
  bool Open(SDL_Window* window, std::string& error);

  Drawing drawing() const { return drawing_; }
  // What draws: the renderer's name (with OpenGL, the graphics driver's), or "window surface".
  const std::string& what() const { return what_; }

  // The window's drawable in device pixels.
  void DrawableSize(int& width, int& height) const;

  // Draws the panel turned by `rotation` at `layout` in the window: `changed` is the panel
  // rectangle that differs from the last drawing (w or h 0: nothing), `all` draws everything
  // (a new window size, an exposure, a turn, a new layout).
  void Draw(const uint8_t* panel, view::Rotation rotation, const view::Layout& layout,
            const view::Rect& changed, bool all);

 private:
  void Compose(const uint8_t* panel, view::Rotation rotation, const view::Layout& layout,
               const view::Rect& changed, bool all);
  void DrawSurface(const uint8_t* panel, view::Rotation rotation, const view::Layout& layout,
                   const view::Rect& changed, bool all);
  void DrawBands(const view::Rect& picture, const view::Rect& part, const uint8_t* panel, bool all);

  SDL_Window* window_ = nullptr;
  Drawing drawing_ = Drawing::kCompose;
  std::string what_;
  // Composing: the turned picture at one pixel a panel pixel, and for sharp scaling the same
  // enlarged by the layout's whole scale, which is brought down with linear filtering.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* enlarged_ = nullptr;
  int pictureQuarters_ = -1;
  int enlargedScale_ = 0;
  bool noEnlarged_ = false;  // the renderer cannot draw into a texture
  std::vector<uint32_t> pixels_;
  // Drawing into the surface: on X straight into the window's pixels on the server, a band of
  // rows at a time; elsewhere into SDL's surface of the window.
  view::ScaledPicture scaled_;
  std::unique_ptr<x_window::Painter> painter_;
  std::vector<uint32_t> band_;
  std::vector<uint32_t> staging_;
};
