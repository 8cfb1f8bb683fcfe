// A start from the desktop (no terminal at either end, a display named) that fails before the
// screens shows its reason in a message box under a virtual X server as well as on standard
// error, and waits until the box is dismissed; a start that asked for the terminal shows none.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/window_test_display.h"  // last: Xlib's macros

namespace {

namespace fs = std::filesystem;
using screen::test::VirtualDisplay;
using screen::test::XClient;

constexpr char kBoxTitle[] = "ZJ Mail Server: cannot start";

class DesktopErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!screen::test::installed("Xvfb") || !screen::test::installed("xdotool"))
      GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps installs them)";
    display_ = VirtualDisplay::start();
    ASSERT_TRUE(display_) << "Xvfb did not start";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (error_fd_ >= 0) close(error_fd_);
  }

  // Starts the program as the desktop does: standard input from /dev/null, standard error
  // into a pipe the test reads, no terminal.
  void start(const std::vector<std::string>& args) {
    int error[2];
    ASSERT_EQ(pipe(error), 0);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("DISPLAY", display_->name().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(error[1], 2);
      close(error[0]);
      std::vector<char*> argv{const_cast<char*>(ZJMAIL_BINARY)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(ZJMAIL_BINARY, argv.data());
      _exit(127);
    }
    close(error[1]);
    error_fd_ = error[0];
  }
  // The message box's window, once it is mapped; 0 when none appears within 10 s. Looked up
  // by its UTF-8 title (_NET_WM_NAME), which xdotool's search does not read.
  Window find_box() {
    Display* x = XOpenDisplay(display_->name().c_str());
    if (!x) return 0;
    Window box = 0;
    for (int i = 0; i < 1000 && !box; ++i) {
      box = mapped_window_named(x, kBoxTitle);
      if (!box) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(x);
    return box;
  }
  static Window mapped_window_named(Display* x, const std::string& title) {
    const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(x, children[i], &attributes) ||
          attributes.map_state != IsViewable)
        continue;
      Atom type;
      int format;
      unsigned long items, left;
      unsigned char* text = nullptr;
      if (XGetWindowProperty(x, children[i], name, 0, 256, False, utf8, &type, &format, &items,
                             &left, &text) == Success && text) {
        if (std::string(reinterpret_cast<char*>(text), items) == title) found = children[i];
        XFree(text);
      }
    }
    if (children) XFree(children);
    return found;
  }
  // Whether the program ends within 4 s.
  bool ends() const { return screen::test::ends_soon(pid_); }
  int exit_status() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::string error_output() {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(error_fd_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }
  // Starts the program with `args`, which make it fail with `reason`, and dismisses the box.
  void fails_in_a_box(const std::vector<std::string>& args, const std::string& reason) {
    start(args);
    const Window box = find_box();
    ASSERT_NE(box, 0u) << "no message box appeared";
    EXPECT_FALSE(ends()) << "the program did not wait for the box to be dismissed";
    XClient x(display_->name());
    ASSERT_TRUE(x.connected());
    x.request_close(box);
    ASSERT_TRUE(ends()) << "closing the box did not end the program";
    EXPECT_EQ(exit_status(), 2);
    const std::string errors = error_output();
    EXPECT_NE(errors.find("zjmail: " + reason), std::string::npos) << errors;
  }

  std::unique_ptr<VirtualDisplay> display_;
  pid_t pid_ = -1;
  int error_fd_ = -1;
};

TEST_F(DesktopErrors, AFolderThatCannotBeUsedIsShownInABox) {
  files::ScratchDir scratch;
  const std::string gone = (scratch.path() / "gone").string();
  fails_in_a_box({"--data-dir=" + gone}, "cannot use the data folder " + gone);
}

TEST_F(DesktopErrors, NoFolderServiceIsShownInABox) {
  std::error_code ec;
  if (fs::exists(ZJMAIL_BINARY_SERVICE_SOCKET, ec))
    GTEST_SKIP() << "a folder service runs on this computer";
  fails_in_a_box({"--shared"}, "the folder service is not running");
}

TEST_F(DesktopErrors, AStartThatAskedForTheTerminalShowsNoBox) {
  files::ScratchDir scratch;
  start({"--backend=terminal", "--data-dir=" + (scratch.path() / "gone").string()});
  ASSERT_TRUE(ends()) << "the program waited for something";
  EXPECT_EQ(exit_status(), 2);
  EXPECT_NE(error_output().find("zjmail: "), std::string::npos);
  Display* x = XOpenDisplay(display_->name().c_str());
  ASSERT_TRUE(x);
  EXPECT_EQ(mapped_window_named(x, kBoxTitle), 0u) << "a message box appeared";
  XCloseDisplay(x);
}

}  // namespace
