// The window backend in a real X display: a virtual frame buffer server, clicks and keys sent
// with xdotool, and the window closed the way a window manager closes it. Skipped where the
// server or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib's short macro names clash with the test framework's: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "host/core/view.h"
#include "machine/path_search.h"
#include "tests/host/probe_panel.h"

namespace {

// A child process with its standard output on a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Spawn(const std::vector<std::string>& args, const std::string& display, bool quiet,
            const char* drawing = nullptr) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    if (quiet) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
    }
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("SDL_VIDEODRIVER");
    if (drawing) {
      ::setenv("CAFE_ORSA_DRAW", drawing, 1);
    } else {
      ::unsetenv("CAFE_ORSA_DRAW");
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return Child{pid, fds[0]};
}

// One line from the child, or empty after `ms` without one.
std::string ReadLine(int fd, int ms) {
  std::string line;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now())
                                    .count());
    if (left <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return {};
    char c;
    if (::read(fd, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
}

// The exit code, or -1 when the child is still running after `ms`.
int WaitExit(pid_t pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// A window may go between listing it and asking its name (the window system's own short-lived
// windows): such errors are not the test's.
int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

Window FindWindow(Display* d, Window w, const char* title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    // The title starts with the program's name; the rest tells the window's state.
    bool match = std::strncmp(name, title, std::strlen(title)) == 0;
    XFree(name);
    // Only a shown window counts: one the program has not shown yet may still be made again.
    XWindowAttributes attributes;
    if (match && XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable)
      return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindWindow(d, children[i], title);
  if (children) XFree(children);
  return found;
}

class XvfbTest : public testing::Test {
 protected:
  virtual const char* Screen() const { return "1600x1200x24"; }

  void SetUp() override {
    // Skipped only where the tools are not installed; an installed Xvfb that fails is a failure.
    if (machine::FindOnPath("Xvfb").empty() || machine::FindOnPath("xdotool").empty()) {
      GTEST_SKIP() << "Xvfb or xdotool not installed";
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    server_ = ::fork();
    if (server_ == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", Screen(), "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number = ReadLine(fds[0], 10000);
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    for (int i = 0; i < 100 && !x_; ++i) {
      x_ = XOpenDisplay(display_.c_str());
      if (!x_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(x_) << "cannot connect to Xvfb";
    XSetErrorHandler(IgnoreXErrors);
  }

  void TearDown() override {
    if (x_) XCloseDisplay(x_);
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

  Window WaitForWindow(int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
      Window w = FindWindow(x_, DefaultRootWindow(x_), "Le Cafe Orsa");
      if (w) return w;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }

  int Xdotool(const std::string& args) {
    std::string cmd = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  }

  // The window's pixels that differ from `panel` drawn at the whole `scale` in a window of
  // `width` x `height` (0: the picture's size), the picture centred, its margins black; black
  // ink on white paper at any depth. Counted once none differ, or after a few seconds; -1 when
  // the window cannot be read.
  int WrongPixels(Window w, const std::vector<uint8_t>& panel, int scale, int width = 0,
                  int height = 0) {
    if (!width) width = 640 * scale, height = 400 * scale;
    const int left = (width - 640 * scale) / 2, top = (height - 400 * scale) / 2;
    int wrong = -1;
    for (int i = 0; i < 100 && wrong != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      XWindowAttributes a{};
      if (!XGetWindowAttributes(x_, w, &a) || a.width != width || a.height != height) continue;
      XImage* shot = XGetImage(x_, w, 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), AllPlanes, ZPixmap);
      if (!shot) continue;
      const unsigned long white = shot->red_mask | shot->green_mask | shot->blue_mask;
      wrong = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int px = (x - left) / scale, py = (y - top) / scale;
          const bool inside = x >= left && y >= top && px < 640 && py < 400;
          const bool ink =
              inside && (panel[static_cast<size_t>(py) * 80 + static_cast<size_t>(px) / 8] &
                         (0x80 >> (px % 8)));
          wrong += (XGetPixel(shot, x, y) & white) != (ink || !inside ? 0 : white);
        }
      }
      XDestroyImage(shot);
    }
    return wrong;
  }

  // A click of the first button at the window's point `x`, `y`: the pen down and up there.
  int Click(Window w, int x, int y) {
    return Xdotool("mousemove --window " + std::to_string(w) + " " + std::to_string(x) + " " +
                   std::to_string(y) + " click 1");
  }

  // What a window manager sends when the window's close box is used.
  void CloseWindow(Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x_, w, False, NoEventMask, &e);
    XFlush(x_);
  }

  pid_t server_ = -1;
  std::string display_;
  Display* x_ = nullptr;
};

TEST_F(XvfbTest, ClicksAndKeysInARealWindowThenCloseEndsWithCode0) {
  std::string record = (std::filesystem::temp_directory_path() /
                        ("orsa-xvfb-record-" + std::to_string(::getpid()) + ".txt"))
                           .string();
  Child probe = Spawn({ORSA_PROBE, "--scale", "2", "--record", record}, display_, false);
  ASSERT_GT(probe.pid, 0);
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
  Window w = WaitForWindow(5000);
  ASSERT_NE(w, 0u);
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(w) + " 21 41 click 1"), 0);
  EXPECT_EQ(ReadLine(probe.out, 5000), "down 10 20");
  EXPECT_EQ(ReadLine(probe.out, 5000), "up 10 20");
  // F9 turns the view; the same window point is now the panel's opposite side.
  ASSERT_EQ(Xdotool("key F9"), 0);
  ASSERT_EQ(Xdotool("key x"), 0);
  EXPECT_EQ(ReadLine(probe.out, 5000), "key 120");
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(w) + " 21 41 click 1"), 0);
  EXPECT_EQ(ReadLine(probe.out, 5000), "down 629 379");
  EXPECT_EQ(ReadLine(probe.out, 5000), "up 629 379");
  CloseWindow(w);
  int code = WaitExit(probe.pid, 5000);
  if (code < 0) ::kill(probe.pid, SIGKILL), ::waitpid(probe.pid, nullptr, 0);
  EXPECT_EQ(code, 0);
  ::close(probe.out);
  // The recording was written when the window closed.
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("tap 10 20\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("type x\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("tap 629 379\n"), std::string::npos) << text.str();
  std::remove(record.c_str());
}

// At a whole scale each panel pixel is a square of the window's pixels; what is presented later
// shows where it changed and leaves the rest as it was. Shown again after it was hidden (its
// pixels lost) and made larger, the window is drawn again whole, the picture centred on black.
TEST_F(XvfbTest, TheWindowShowsThePanelAndThenWhatChangedInIt) {
  Child probe =
      Spawn({ORSA_PROBE, "--tell-drawing", "--invert-at-pen", "--scale", "2"}, display_, false);
  ASSERT_GT(probe.pid, 0);
  std::string told = ReadLine(probe.out, 10000);
  EXPECT_EQ(told.rfind("drawing surface", 0), 0u) << told;
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
  Window w = WaitForWindow(5000);
  ASSERT_NE(w, 0u);
  std::vector<uint8_t> panel = ProbePanel();
  EXPECT_EQ(WrongPixels(w, panel, 2), 0);
  // A pen down inverts the square around it (cut at the panel's corner for the first).
  for (auto [x, y] : {std::pair{3, 5}, std::pair{320, 200}}) {
    ASSERT_EQ(Click(w, 2 * x + 1, 2 * y + 1), 0);
    EXPECT_EQ(ReadLine(probe.out, 5000), "down " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(ReadLine(probe.out, 5000), "up " + std::to_string(x) + " " + std::to_string(y));
    ProbeInvert(panel, x, y);
    EXPECT_EQ(WrongPixels(w, panel, 2), 0) << "after the pen at " << x << ", " << y;
  }
  // Hidden and shown again: the server kept none of its pixels.
  XUnmapWindow(x_, w);
  XSync(x_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XMapWindow(x_, w);
  XSync(x_, False);
  EXPECT_EQ(WrongPixels(w, panel, 2), 0) << "shown again";
  XMoveResizeWindow(x_, w, 0, 0, 1500, 1000);
  XSync(x_, False);
  EXPECT_EQ(WrongPixels(w, panel, 2, 1500, 1000), 0) << "made larger";
  ::kill(probe.pid, SIGTERM);
  EXPECT_EQ(WaitExit(probe.pid, 5000), 143);
  ::close(probe.out);
}

// A screen of other than 8 bits a colour: the window draws there as SDL can, the picture the
// same, and what changed shows as it does at 8 bits.
class XvfbDepthTest : public XvfbTest, public testing::WithParamInterface<const char*> {
 protected:
  const char* Screen() const override { return GetParam(); }
};

TEST_P(XvfbDepthTest, TheWindowShowsThePanelAtTheScreensDepth) {
  Child probe =
      Spawn({ORSA_PROBE, "--tell-drawing", "--invert-at-pen", "--scale", "1"}, display_, false);
  ASSERT_GT(probe.pid, 0);
  std::string told = ReadLine(probe.out, 10000);
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready") << told;
  Window w = WaitForWindow(5000);
  ASSERT_NE(w, 0u);
  std::vector<uint8_t> panel = ProbePanel();
  EXPECT_EQ(WrongPixels(w, panel, 1), 0) << told;
  ASSERT_EQ(Click(w, 100, 60), 0);
  EXPECT_EQ(ReadLine(probe.out, 5000), "down 100 60");
  ProbeInvert(panel, 100, 60);
  EXPECT_EQ(WrongPixels(w, panel, 1), 0) << told << ", after the pen";
  ::kill(probe.pid, SIGTERM);
  EXPECT_EQ(WaitExit(probe.pid, 5000), 143);
  ::close(probe.out);
}

INSTANTIATE_TEST_SUITE_P(Depths, XvfbDepthTest, testing::Values("1280x1024x16", "1280x1024x30"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return std::string("Depth") + (std::strrchr(p.param, 'x') + 1);
                         });

TEST_F(XvfbTest, AKioskFillsTheScreenWithoutAWindowManagerAndIgnoresItsClose) {
  Child probe = Spawn({ORSA_PROBE, "--kiosk", "--kiosk-quit-keys"}, display_, false);
  ASSERT_GT(probe.pid, 0);
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
  Window w = WaitForWindow(5000);
  ASSERT_NE(w, 0u);
  // The whole 1600 x 1200 screen, filled across by the picture, the pen mapped through it.
  XWindowAttributes a{};
  for (int i = 0; i < 50 && (a.width != 1600 || a.height != 1200); ++i) {
    XGetWindowAttributes(x_, w, &a);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(a.width, 1600);
  EXPECT_EQ(a.height, 1200);
  view::Layout l = view::Fit(view::Rotation{}, 1600, 1200, view::FitMode::kSharp);
  EXPECT_EQ(l.width, 1600);
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(w) + " " +
                    std::to_string(l.left + 21 * l.width / 1280) + " " +
                    std::to_string(l.top + 41 * l.height / 800) + " click 1"),
            0);
  EXPECT_EQ(ReadLine(probe.out, 5000), "down 10 20");
  EXPECT_EQ(ReadLine(probe.out, 5000), "up 10 20");
  CloseWindow(w);
  EXPECT_EQ(WaitExit(probe.pid, 500), -1);  // still running
  ASSERT_EQ(Xdotool("key ctrl+alt+q"), 0);
  int code = WaitExit(probe.pid, 5000);
  if (code < 0) ::kill(probe.pid, SIGKILL), ::waitpid(probe.pid, nullptr, 0);
  EXPECT_EQ(code, 0);
  ::close(probe.out);
}

TEST_F(XvfbTest, ProgramWindowOpensAndClosesCleanly) {
  Child program = Spawn({ORSA_PROGRAM}, display_, true);
  ASSERT_GT(program.pid, 0);
  Window w = WaitForWindow(5000);
  int code = WaitExit(program.pid, 0);
  if (code < 0 && w) {
    CloseWindow(w);
    code = WaitExit(program.pid, 5000);
  }
  if (code < 0) ::kill(program.pid, SIGKILL), ::waitpid(program.pid, nullptr, 0);
  ::close(program.out);
  EXPECT_TRUE(w) << "the program's window never showed";
  EXPECT_EQ(code, 0);
}

TEST_F(XvfbTest, SigintEndsTheWindowRunWithCode130) {
  Child probe = Spawn({ORSA_PROBE}, display_, false);
  ASSERT_GT(probe.pid, 0);
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
  ::kill(probe.pid, SIGINT);
  int code = WaitExit(probe.pid, 5000);
  if (code < 0) ::kill(probe.pid, SIGKILL), ::waitpid(probe.pid, nullptr, 0);
  EXPECT_EQ(code, 130);
  ::close(probe.out);
}

// Any client may destroy the window. The errors the program's later requests for it get (here
// as the run ends) are said, each kind once, and end nothing: the run ends by its signal.
TEST_F(XvfbTest, AWindowDestroyedByAnotherClientEndsNothing) {
  Child probe = Spawn({"sh", "-c", std::string("exec ") + ORSA_PROBE + " 2>&1"}, display_, false);
  ASSERT_GT(probe.pid, 0);
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
  Window w = WaitForWindow(5000);
  ASSERT_NE(w, 0u);
  XDestroyWindow(x_, w);
  XSync(x_, False);
  ::kill(probe.pid, SIGTERM);
  int code = WaitExit(probe.pid, 5000);
  if (code < 0) ::kill(probe.pid, SIGKILL), ::waitpid(probe.pid, nullptr, 0);
  std::vector<std::string> said;
  for (std::string line; !(line = ReadLine(probe.out, 200)).empty();) said.push_back(line);
  ::close(probe.out);
  std::string all;
  for (const auto& line : said) all += line + "\n";
  EXPECT_EQ(code, 143) << all;
  const std::string refused = "cafe-orsa: the X server refused a request (BadWindow";
  std::vector<std::string> errors;
  for (const auto& line : said) {
    if (line.rfind(refused, 0) == 0) errors.push_back(line);
  }
  EXPECT_FALSE(errors.empty()) << all;
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(std::adjacent_find(errors.begin(), errors.end()), errors.end()) << all;
}

// A 1280 x 800 screen, with a window manager where a test starts one: a small one that frames
// windows, minimises them and keeps a work area, as a desktop's does.
class XvfbWindowManagerTest : public XvfbTest {
 protected:
  const char* Screen() const override { return "1280x800x24"; }

  void TearDown() override {
    if (manager_ > 0) {
      ::kill(manager_, SIGTERM);
      ::waitpid(manager_, nullptr, 0);
    }
    XvfbTest::TearDown();
  }

  // Starts the window manager and waits until it says it runs; false when it cannot, the test
  // failed, or with `missing_` set where it is not installed. CI installs it
  // (tools/setup-deps), so there it must be.
  bool StartWindowManager() {
    if (machine::FindOnPath("openbox").empty()) {
      if (std::getenv("CI")) {
        ADD_FAILURE() << "openbox is not installed (tools/setup-deps installs it)";
      } else {
        missing_ = true;
      }
      return false;
    }
    manager_ = ::fork();
    if (manager_ == 0) {
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::setenv("DISPLAY", display_.c_str(), 1);
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      if (!RootCardinals("_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "the window manager did not start";
    return false;
  }

  // A property of 32-bit values on `w` (the root when 0).
  std::vector<long> Cardinals(Window w, const char* name, Atom type = XA_CARDINAL) {
    std::vector<long> values;
    Atom atom = XInternAtom(x_, name, False), actual = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x_, w ? w : DefaultRootWindow(x_), atom, 0, 64, False, type, &actual,
                           &format, &n, &after, &data) == Success &&
        data && format == 32) {
      const long* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + n);
    }
    if (data) XFree(data);
    return values;
  }
  std::vector<long> RootCardinals(const char* name, Atom type = XA_CARDINAL) {
    return Cardinals(0, name, type);
  }

  pid_t manager_ = -1;
  bool missing_ = false;
};

// At 1280 x 800 a window at scale 2 is as large as the screen: framed by the window manager,
// its bottom would be off the screen. It opens at the largest scale that fits the work area
// with its frame, all of it on the screen.
TEST_F(XvfbWindowManagerTest, TheWindowFitsTheWorkAreaWithItsFrame) {
  if (!StartWindowManager()) {
    if (missing_) GTEST_SKIP() << "openbox not installed";
    return;
  }
  Child probe = Spawn({ORSA_PROBE}, display_, false);
  ASSERT_GT(probe.pid, 0);
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
  Window w = WaitForWindow(5000);
  ASSERT_NE(w, 0u);
  std::vector<long> frame;  // left, right, top, bottom
  for (int i = 0; i < 100 && frame.size() != 4; ++i) {
    frame = Cardinals(w, "_NET_FRAME_EXTENTS");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_GT(frame[2], 0);  // a title bar
  std::vector<long> area = RootCardinals("_NET_WORKAREA");
  ASSERT_GE(area.size(), 4u);
  XWindowAttributes a{};
  int x = 0, y = 0;
  Window child;
  XGetWindowAttributes(x_, w, &a);
  XTranslateCoordinates(x_, w, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 400);
  EXPECT_GE(x - frame[0], area[0]);
  EXPECT_GE(y - frame[2], area[1]);
  EXPECT_LE(x + a.width + frame[1], area[0] + area[2]);
  EXPECT_LE(y + a.height + frame[3], area[1] + area[3]);
  ::kill(probe.pid, SIGTERM);
  EXPECT_EQ(WaitExit(probe.pid, 5000), 143);
  ::close(probe.out);
}

// A kiosk left with no window (minimised by the window manager, unmapped or destroyed by
// another client) shows it again, full screen, or makes a new one: the next visitor's tap
// reaches it, and no refused requests are said.
TEST_F(XvfbWindowManagerTest, AKioskShowsItsWindowAgainWhateverHidOrDestroyedIt) {
  enum class How { kMinimise, kUnmap, kDestroy };
  const struct {
    bool manager;
    How how;
    const char* said;
  } cases[] = {
      {false, How::kUnmap,
       "cafe-orsa: the window was hidden (minimised or unmapped); it is shown again"},
      {false, How::kDestroy,
       "cafe-orsa: the window was destroyed by another client; a new one opens"},
      {true, How::kMinimise,
       "cafe-orsa: the window was hidden (minimised or unmapped); it is shown again"},
      {true, How::kUnmap,
       "cafe-orsa: the window was hidden (minimised or unmapped); it is shown again"},
      {true, How::kDestroy,
       "cafe-orsa: the window was destroyed by another client; a new one opens"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.how)) + (c.manager ? " with" : " without") +
                 " a window manager");
    if (c.manager && manager_ <= 0 && !StartWindowManager()) {
      if (missing_) GTEST_SKIP() << "openbox not installed";
      return;
    }
    Child probe =
        Spawn({"sh", "-c", std::string("exec ") + ORSA_PROBE + " --kiosk 2>&1"}, display_, false);
    ASSERT_GT(probe.pid, 0);
    ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
    Window w = WaitForWindow(5000);
    ASSERT_NE(w, 0u);
    switch (c.how) {
      case How::kMinimise:
        ASSERT_EQ(Xdotool("windowminimize " + std::to_string(w)), 0);
        break;
      case How::kUnmap:
        XUnmapWindow(x_, w);
        break;
      case How::kDestroy:
        XDestroyWindow(x_, w);
        break;
    }
    XSync(x_, False);
    EXPECT_EQ(ReadLine(probe.out, 5000), c.said);
    // Shown again full screen (a window manager may move it there in steps, as it shows a
    // minimised window growing back), and the pen reaches it.
    Window again = 0;
    XWindowAttributes a{};
    int x = -1, y = -1;
    for (int i = 0; i < 100 && (a.width != 1280 || a.height != 800 || x != 0 || y != 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      again = WaitForWindow(50);
      Window child;
      if (again) {
        XGetWindowAttributes(x_, again, &a);
        XTranslateCoordinates(x_, again, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
      }
    }
    ASSERT_NE(again, 0u);
    EXPECT_EQ(a.width, 1280);
    EXPECT_EQ(a.height, 800);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(again != w, c.how == How::kDestroy);
    // Drawn again whole (the screen is the picture at 2), a new window as the first was.
    EXPECT_EQ(WrongPixels(again, ProbePanel(), 2, 1280, 800), 0);
    ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(again) + " 100 100 click 1"), 0);
    EXPECT_EQ(ReadLine(probe.out, 5000), "down 50 50");
    EXPECT_EQ(ReadLine(probe.out, 5000), "up 50 50");
    ::kill(probe.pid, SIGTERM);
    EXPECT_EQ(WaitExit(probe.pid, 5000), 143);
    for (std::string line; !(line = ReadLine(probe.out, 200)).empty();) ADD_FAILURE() << line;
    ::close(probe.out);
  }
}

// A stand's screen: 1366 x 768, no window manager.
class XvfbStandScreenTest : public XvfbTest {
 protected:
  const char* Screen() const override { return "1366x768x24"; }

  // How many panel pixels the screen shows wrongly: the screen's pixel under each panel pixel's
  // middle (the picture scaled back down) against the probe's panel, and the margins black.
  int WrongPixels(const view::Layout& l) {
    XImage* shot = XGetImage(x_, DefaultRootWindow(x_), 0, 0, 1366, 768, AllPlanes, ZPixmap);
    if (!shot) return -1;
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        int sx = static_cast<int>(l.left + (x + 0.5) * l.width / 640);
        int sy = static_cast<int>(l.top + (y + 0.5) * l.height / 400);
        bool dark = (XGetPixel(shot, sx, sy) & 0xFF) < 128;
        wrong += dark != ProbeInk(x, y);
      }
    }
    for (int sy = 0; sy < 768; sy += 7) {
      for (int sx : {0, l.left - 1, l.left + l.width, 1365}) wrong += XGetPixel(shot, sx, sy) != 0;
    }
    XDestroyImage(shot);
    return wrong;
  }
};

TEST_F(XvfbStandScreenTest, FullscreenFillsTheScreenDrawnByTheProcessorOrComposed) {
  // This server's OpenGL is a software rasteriser: the window draws into its own surface unless
  // composing is asked for. Both show the panel, sharp-scaled to the screen's height.
  const view::Layout l = view::Fit(view::Rotation{}, 1366, 768, view::FitMode::kSharp);
  ASSERT_EQ(l.height, 768);
  ASSERT_TRUE(l.sharp);
  for (const char* drawing : {static_cast<const char*>(nullptr), "compose"}) {
    Child probe = Spawn({ORSA_PROBE, "--tell-drawing", "--fullscreen"}, display_, false, drawing);
    ASSERT_GT(probe.pid, 0);
    std::string told = ReadLine(probe.out, 10000);
    EXPECT_EQ(told.rfind(drawing ? "drawing compose" : "drawing surface", 0), 0u) << told;
    ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
    Window w = WaitForWindow(5000);
    ASSERT_NE(w, 0u);
    XWindowAttributes a{};
    int wrong = -1;
    for (int i = 0; i < 100 && wrong != 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      XGetWindowAttributes(x_, w, &a);
      if (a.width == 1366 && a.height == 768) wrong = WrongPixels(l);
    }
    EXPECT_EQ(a.width, 1366);
    EXPECT_EQ(a.height, 768);
    EXPECT_EQ(wrong, 0) << told;
    // The pen finds the panel pixel under it.
    ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(w) + " " +
                      std::to_string(l.left + 1279 * l.width / 1280) + " " +
                      std::to_string(l.top + 21 * l.height / 800) + " click 1"),
              0);
    EXPECT_EQ(ReadLine(probe.out, 5000), "down 639 10");
    ::kill(probe.pid, SIGTERM);
    EXPECT_EQ(WaitExit(probe.pid, 5000), 143);
    ::close(probe.out);
  }
}

// Typed characters come through an empty table of compose sequences: a dead key types its own
// character and the digit after it is a digit. A table of the user's own is used as it is.
TEST_F(XvfbTest, ADeadKeyComposesOnlyByTheUsersOwnTable) {
  const std::string home =
      (std::filesystem::temp_directory_path() / ("orsa-xvfb-home-" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(home);
  const struct {
    const char* compose;  // the user's ~/.XCompose; null: none
    std::vector<std::string> keys;
  } cases[] = {
      {nullptr, {"key 94", "key 49", "key 97"}},
      {"<dead_circumflex> <1> : \"!\"\n", {"key 33", "key 97"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compose ? c.compose : "no table of the user's");
    std::filesystem::remove(home + "/.XCompose");
    if (c.compose) std::ofstream(home + "/.XCompose") << c.compose;
    Child probe = Spawn({"env", "-u", "XCOMPOSEFILE", "-u", "XDG_CONFIG_HOME", "HOME=" + home,
                         ORSA_PROBE, "--scale", "1"},
                        display_, false);
    ASSERT_GT(probe.pid, 0);
    ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
    Window w = WaitForWindow(5000);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(Click(w, 10, 10), 0);  // the window takes the keys
    for (const char* pen : {"down 10 10", "up 10 10"}) EXPECT_EQ(ReadLine(probe.out, 5000), pen);
    ASSERT_EQ(Xdotool("key dead_circumflex 1 a"), 0);
    for (const std::string& key : c.keys) EXPECT_EQ(ReadLine(probe.out, 5000), key);
    ::kill(probe.pid, SIGTERM);
    EXPECT_EQ(WaitExit(probe.pid, 5000), 143);
    ::close(probe.out);
  }
  std::filesystem::remove_all(home);
}

// The help over the panel (F1) is the window's own drawing: the window goes on drawing and
// answering below it, any key or touch closes it and goes no further.
TEST_F(XvfbTest, TheKeyHelpIsDrawnInTheWindowAndAnyKeyOrTouchClosesIt) {
  Child probe = Spawn({ORSA_PROBE, "--scale", "1"}, display_, false);
  ASSERT_GT(probe.pid, 0);
  ASSERT_EQ(ReadLine(probe.out, 10000), "ready");
  Window w = WaitForWindow(5000);
  ASSERT_NE(w, 0u);
  // The middle of the window, where the help is drawn.
  auto middle = [&] {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(x_, w, 200, 150, 240, 100, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 240; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
  };
  // The panel as drawn without the help: the same picture twice in a row.
  std::vector<unsigned long> panel;
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::vector<unsigned long> now = middle();
    if (!now.empty() && now == panel) break;
    panel = now;
  }
  ASSERT_FALSE(panel.empty());
  auto waitInk = [&](bool help) {
    for (int i = 0; i < 100; ++i) {
      if ((middle() != panel) == help) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  ASSERT_EQ(Xdotool("key F1"), 0);
  EXPECT_TRUE(waitInk(true));
  ASSERT_EQ(Xdotool("key x"), 0);  // closes the help; no key for the library
  EXPECT_TRUE(waitInk(false));
  ASSERT_EQ(Xdotool("key y"), 0);
  EXPECT_EQ(ReadLine(probe.out, 5000), "key 121");
  ASSERT_EQ(Xdotool("key F1"), 0);
  EXPECT_TRUE(waitInk(true));
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(w) + " 21 41 click 1"), 0);
  EXPECT_TRUE(waitInk(false));
  ASSERT_EQ(Xdotool("mousemove --window " + std::to_string(w) + " 31 41 click 1"), 0);
  EXPECT_EQ(ReadLine(probe.out, 5000), "down 31 41");
  // With the help shown, a signal still ends the run at once.
  ASSERT_EQ(Xdotool("key F1"), 0);
  EXPECT_TRUE(waitInk(true));
  ::kill(probe.pid, SIGINT);
  int code = WaitExit(probe.pid, 3000);
  if (code < 0) ::kill(probe.pid, SIGKILL), ::waitpid(probe.pid, nullptr, 0);
  EXPECT_EQ(code, 130);
  ::close(probe.out);
}

// A recorded visit ended other than by its own end: the recording and the trace hold it up
// to its last second, and the recording plays again to the same pages.
class RecordingEndsTest : public XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped()) return;
    dir_ = std::filesystem::temp_directory_path() /
           ("orsa-xvfb-ends-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The tour's first pages, a step every 300 ms, then a long look at the check.
    std::ofstream(dir_ / "visit.script") << "wait 300\ntap 400 150\nwait 300\ntap 321 372\n"
                                            "wait 300\ntap 321 372\nwait 300\ntap 450 250\n"
                                            "wait 300\ntap 60 98\nwait 300\ntap 321 372\n"
                                            "wait 300\ntap 321 372\nwait 300\ntap 321 372\n"
                                            "wait 60000\n";
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    XvfbTest::TearDown();
  }

  // Plays the script in a window while recording it; `end` ends the run after `ms`. Returns
  // the exit code and what the program said.
  int PlayAndEnd(int ms, const std::function<void(pid_t)>& end, std::string& said) {
    std::string command =
        std::string("exec ") + ORSA_PROGRAM + " --scale 1 --date 1990-03-15 --script " +
        (dir_ / "visit.script").string() + " --record " + (dir_ / "recorded.script").string() +
        " --trace " + (dir_ / "played.trace").string() + " 2>&1";
    Child program = Spawn({"sh", "-c", command}, display_, false);
    EXPECT_GT(program.pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    end(program.pid);
    int code = WaitExit(program.pid, 5000);
    if (code < 0) ::kill(program.pid, SIGKILL), ::waitpid(program.pid, nullptr, 0);
    for (std::string line; !(line = ReadLine(program.out, 200)).empty();) said += line + "\n";
    ::close(program.out);
    return code;
  }

  // The pages the trace shows, in order.
  static std::vector<std::string> Pages(const std::filesystem::path& trace) {
    std::ifstream in(trace);
    std::vector<std::string> pages;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("FrmDrawForm(", 0) == 0 && line.find(", 1, 1)") != std::string::npos) {
        pages.push_back(line);
      }
    }
    return pages;
  }

  // The recording plays headless (it parses: a script with an error ends with 2) to the pages
  // the window showed, all but those of the last second, and ends with `code`: 0 where it ends
  // with `close`, 3 where it stops (the demonstration waits for more).
  void ExpectTheRecordingReplays(int code) {
    std::vector<std::string> shown = Pages(dir_ / "played.trace");
    EXPECT_GE(shown.size(), 4u);  // the introduction, the instructions, the entrees, beef...
    std::string command = std::string(ORSA_PROGRAM) + " --headless --date 1990-03-15 --script " +
                          (dir_ / "recorded.script").string() + " --trace " +
                          (dir_ / "replayed.trace").string() + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), code);
    std::vector<std::string> replayed = Pages(dir_ / "replayed.trace");
    EXPECT_GE(replayed.size() + 4, shown.size());  // one step every 300 ms
    EXPECT_GE(replayed.size(), 2u);
    ASSERT_LE(replayed.size(), shown.size());
    for (size_t i = 0; i < replayed.size(); ++i) EXPECT_EQ(replayed[i], shown[i]) << i;
  }

  std::filesystem::path dir_;
};

// A run ended by a signal ends its recording with `close` where it was cut: played back, the
// recording ends there with exit code 0, not waiting for input that never comes.
TEST_F(RecordingEndsTest, ASignalEndsTheRecordingWithACloseThatReplaysCleanly) {
  for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::string said;
    EXPECT_EQ(PlayAndEnd(
                  2500, [sig](pid_t p) { ::kill(p, sig); }, said),
              128 + sig)
        << said;
    std::ifstream in(dir_ / "recorded.script");
    std::string line, last;
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(last, "close");
    ExpectTheRecordingReplays(0);
  }
}

TEST_F(RecordingEndsTest, SigkillLeavesTheRecordingUpToItsLastSecond) {
  std::string said;
  EXPECT_EQ(PlayAndEnd(
                2500, [](pid_t p) { ::kill(p, SIGKILL); }, said),
            128 + SIGKILL);
  ExpectTheRecordingReplays(3);
}

TEST_F(RecordingEndsTest, ALostDisplayEndsTheRunWithItsOwnMessageAndCode) {
  std::string said;
  int code = PlayAndEnd(
      2500,
      [this](pid_t) {
        XCloseDisplay(x_);  // the test's own connection goes first
        x_ = nullptr;
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        server_ = -1;
      },
      said);
  EXPECT_EQ(code, 6) << said;
  // Cut from outside as by a signal: the recording ends with `close` there.
  EXPECT_NE(said.find("cafe-orsa: the connection to the display '" + display_ +
                      "' was lost; the run ends"),
            std::string::npos)
      << said;
  ExpectTheRecordingReplays(0);
}

}  // namespace
