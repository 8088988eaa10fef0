// What the window needs of the X server beyond SDL: the frame a window manager will put around
// it before it is shown, whether it is still shown (a window manager may minimise it, another
// client unmap or destroy it), and showing it again. Without X (another video driver, a build
// without X11) each says it knows nothing. SDL's and X's headers stay in the source file.
#pragma once

#include <array>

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

}  // namespace x_window
