#pragma once
// For the window tests only: a virtual X server of their own and a client of it that reads
// back what a window shows. Include it last, after gtest: Xlib defines macros such as None.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/palette.h"

namespace screen::test {

inline bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}

// Runs a shell command and returns what it printed, or nothing when it failed.
inline std::optional<std::string> output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  if (pclose(pipe.release()) != 0) return std::nullopt;
  return out;
}

// Whether the child `pid` ends within 4 s; it is left for waitpid to collect.
inline bool ends_soon(pid_t pid) {
  for (int i = 0; i < 400; ++i) {
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return true;
    usleep(10000);
  }
  return false;
}

// Xvfb on a display number it picks itself, killed with the test process whatever happens.
class VirtualDisplay {
 public:
  static std::unique_ptr<VirtualDisplay> start() {
    int ready[2];
    if (pipe(ready) != 0) return nullptr;
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(ready[0]);
      std::freopen("/dev/null", "w", stderr);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-noreset",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    auto display = std::unique_ptr<VirtualDisplay>(new VirtualDisplay(pid));
    display->name_ = read_display_number(ready[0]);
    close(ready[0]);
    return display->name_.empty() ? nullptr : std::move(display);
  }
  ~VirtualDisplay() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }

 private:
  explicit VirtualDisplay(pid_t pid) : pid_(pid) {}

  // Xvfb writes its display number once it accepts connections.
  static std::string read_display_number(int fd) {
    std::string number;
    pollfd p{fd, POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n') number += c;
    return number.empty() ? "" : ":" + number;
  }

  pid_t pid_;
  std::string name_;
};

struct Size {
  int width, height;
};

struct Screenshot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  const Rgb& at(int x, int y) const { return pixels[y * width + x]; }
};

// The test's own connection to the display, to see what the window shows and to ask it to
// close as a window manager would.
class XClient {
 public:
  // While it lives, an X error fails the request instead of ending the test process.
  explicit XClient(const std::string& display)
      : display_(XOpenDisplay(display.c_str())),
        old_handler_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~XClient() {
    if (display_) XCloseDisplay(display_);
    XSetErrorHandler(old_handler_);
  }
  bool connected() const { return display_ != nullptr; }

  std::optional<Screenshot> grab(Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
    const auto destroy = [](XImage* image) { XDestroyImage(image); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap),
        destroy);
    if (!image) return std::nullopt;
    Screenshot shot{attributes.width, attributes.height, {}};
    shot.pixels.reserve(shot.width * shot.height);
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        const unsigned long p = XGetPixel(image.get(), x, y);
        shot.pixels.push_back({channel(p, image->red_mask), channel(p, image->green_mask),
                               channel(p, image->blue_mask)});
      }
    }
    return shot;
  }

  // Gives the key a keycode of its own, as a layout with that letter would. Otherwise
  // xdotool binds it only for the moment of the press, and a window that reads its events
  // later finds the binding gone.
  bool add_to_keyboard(KeySym key) {
    int min = 0, max = 0, per_code = 0;
    XDisplayKeycodes(display_, &min, &max);
    KeySym* map = XGetKeyboardMapping(display_, min, max - min + 1, &per_code);
    int spare = 0;
    for (int code = max; code >= min && !spare; --code) {
      const KeySym* syms = map + (code - min) * per_code;
      if (std::all_of(syms, syms + per_code, [](KeySym s) { return s == NoSymbol; })) spare = code;
    }
    XFree(map);
    if (!spare) return false;
    KeySym both_levels[] = {key, key};
    XChangeKeyboardMapping(display_, spare, 2, both_levels, 1);
    XSync(display_, False);
    return true;
  }

  void request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

 private:
  // An 8-bit channel of a true-colour pixel.
  static std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    return static_cast<std::uint8_t>((pixel & mask) >> std::countr_zero(mask));
  }

  Display* display_;
  XErrorHandler old_handler_;
};

}  // namespace screen::test
