// What the window needs of the X server beyond SDL: the frame a window manager will put around
// it before it is shown, whether it is still shown (a window manager may minimise it, another
// client unmap or destroy it), showing it again, and putting pixels straight into it. Without X
// (another video driver, a build without X11) each says it knows nothing. SDL's and X's headers
// stay in the source file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct SDL_Window;

namespace x_window {

// The frame (top, left, bottom, right) a window manager will put around `window`, asked for
// before the window is shown (_NET_REQUEST_FRAME_EXTENTS): SDL learns it only once the window
// is shown, too late to size the window to fit the screen with its frame. False where no window
// manager says (none runs, or it does not answer within a moment).
bool AskFrame(SDL_Window* window, std::array<int, 4>& frame);

enum class State {
  kShown,    // mapped, on the screen
  kHidden,   // unmapped: by another client, or minimised by a window manager
  kGone,     // destroyed by another client
  kUnknown,  // not an X window
};
// Where the window stands on the X server (one round trip). An X error the question gets for a
// window that has gone is the caller's to pass over (Id).
State StateOf(SDL_Window* window);

// The window's X id; 0 when it is not an X window.
unsigned long Id(SDL_Window* window);

// Maps the window again and raises it: a window manager then shows a minimised window again.
void ShowAgain(SDL_Window* window);

// Before SDL lets go of a window another client destroyed: SDL hides a window it still thinks
// shown before destroying it, and waits for the X server to say it is unmapped, which the
// server never says of a window that is gone. That word is put in SDL's queue beforehand.
void BeforeLettingGo(SDL_Window* window);

// Waits until the X server has answered every request made so far (its errors handled).
void Sync(SDL_Window* window);

// Pixels put straight into the window with X's own requests (PutImage, FillRectangle): the X
// server keeps the window's pixels, and the program holds no frame buffer of the window's size
// beside them (SDL's window surface is one, shared with the server on the same machine).
class Painter {
 public:
  // Null when `window` is not an X window, or its pixels are not 8 bits each of red, green and
  // blue in 32 bits (true colour, or direct colour with SDL's colour map).
  static std::unique_ptr<Painter> Open(SDL_Window* window);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Fills the rectangle black.
  void Fill(int x, int y, int w, int h);
  // Puts `w` x `h` pixels at `x`, `y`: 0xAARRGGBB, a row every `pitchBytes` from `pixels`.
  void Put(const uint32_t* pixels, size_t pitchBytes, int x, int y, int w, int h);
  // Sends what was put on to the X server.
  void Flush();

  struct State;

 private:
  explicit Painter(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

}  // namespace x_window
