// The window for real: a virtual X server of our own, keys typed into it with xdotool, and
// the screen read back from the server.

#include "screen/window/backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen/interrupt.h"
#include "screen/window/layout.h"
// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "testing/window_test_display.h"

namespace screen {
namespace {

using namespace std::chrono_literals;
using test::installed;
using test::output_of;
using test::Screenshot;
using test::Size;
using test::VirtualDisplay;
using test::XClient;

Framebuffer frames_picture() {
  Framebuffer fb;
  for (int i = 0; i < 16; ++i) fb.bar(i * 12, i * 12, 639 - i * 12, 479 - i * 12, Colour(i));
  for (int y = 220; y < 260; ++y)  // single pixels show any blur or half-pixel shift
    for (int x = 300; x < 340; ++x) fb.put_pixel(x, y, (x + y) % 2 ? kYellow : kBlue);
  fb.put_pixel(0, 0, kWhite);
  fb.put_pixel(639, 479, kLightRed);
  return fb;
}

Framebuffer stripes_picture() {
  Framebuffer fb;
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    for (int x = 0; x < Framebuffer::kWidth; ++x) fb.put_pixel(x, y, Colour((x / 3 + y / 5) % 16));
  return fb;
}

class WindowBackendTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!installed("Xvfb") || !installed("xdotool")) return;
    if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
    display_ = VirtualDisplay::start().release();
    if (display_) setenv("DISPLAY", display_->name().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
    if (old_display_)
      setenv("DISPLAY", old_display_->c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

  void SetUp() override {
    if (!installed("Xvfb") || !installed("xdotool")) {
      GTEST_SKIP() << "the window tests need Xvfb and xdotool (scripts/install-deps)";
    }
    ASSERT_NE(display_, nullptr) << "Xvfb did not start";
    alarm(120);  // a wait that never returns fails the test instead of hanging it
  }
  void TearDown() override { alarm(0); }

  // Opens the window showing the picture and waits until it is on the screen.
  void open(const Framebuffer& picture, const WindowOptions& options = {}) {
    backend_.reset();  // one window at a time
    backend_ = make_window_backend(options);
    show(picture);
    const auto ids = output_of(
        "timeout 10 xdotool search --sync --onlyvisible --name "
        "'^ZJ Mail Server$' | tail -n 1");
    ASSERT_TRUE(ids && !ids->empty()) << "the window did not appear";
    window_ = std::stoul(*ids);
    xdotool("windowfocus " + id());
  }
  std::string id() const { return std::to_string(window_); }
  void show(const Framebuffer& picture) {
    const ConsoleCells console;
    backend_->present(Scene{true, picture, console, {}});
  }
  void xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
  }
  // The keys read up to a marker typed after them.
  std::vector<int> keys_read() {
    xdotool("type '~'");
    std::vector<int> keys;
    for (int key; (key = backend_->read_key()) != '~' && keys.size() < 100;) keys.push_back(key);
    return keys;
  }

  // Checks that the window has that size and shows the picture at `place`, each pixel a
  // square of one palette colour, black around it. The X server may lag behind a present, so
  // it tries a few times, letting the backend handle its events in between.
  void expect_window_shows(const Framebuffer& picture, Size window, PixelRect place) {
    XClient x(display_->name());
    ASSERT_TRUE(x.connected());
    std::string fault = "no screenshot";
    for (int attempt = 0; attempt < 40 && !fault.empty(); ++attempt) {
      backend_->delay(25);
      const auto shot = x.grab(window_);
      fault = shot ? mismatch(*shot, window, picture, place) : "no screenshot";
    }
    EXPECT_EQ(fault, "");
  }
  static std::string mismatch(const Screenshot& shot, Size window, const Framebuffer& picture,
                              PixelRect place);

  static inline VirtualDisplay* display_ = nullptr;
  static inline std::optional<std::string> old_display_;
  std::unique_ptr<Backend> backend_;
  Window window_ = 0;
};

std::string WindowBackendTest::mismatch(const Screenshot& shot, Size window,
                                        const Framebuffer& picture, PixelRect place) {
  if (shot.width != window.width || shot.height != window.height)
    return "window is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
  const int scale = place.width / Framebuffer::kWidth;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const int px = (x - place.x) / scale, py = (y - place.y) / scale;
      const bool inside =
          x >= place.x && y >= place.y && px < Framebuffer::kWidth && py < Framebuffer::kHeight;
      const Rgb want = inside ? kPalette[picture.at(px, py)] : kPalette[kBlack];
      const Rgb got = shot.at(x, y);
      if (got.r != want.r || got.g != want.g || got.b != want.b)
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(got.r) + "," + std::to_string(got.g) + "," + std::to_string(got.b);
    }
  }
  return "";
}

// Each renderer: the software one (the default) redraws only the rows a frame changed, the
// accelerated one the whole picture.
class Renderer : public WindowBackendTest, public testing::WithParamInterface<bool> {};

TEST_P(Renderer, ShowsEachFrameAtTheLargestWholeScale) {
  const Framebuffer frames = frames_picture(), stripes = stripes_picture();
  open(frames, {.delay_scale = 1.0, .icon = {}, .accelerated = GetParam()});
  // The 1280x1024 screen holds the picture twice over, not three times.
  expect_window_shows(frames, {1280, 960}, {0, 0, 1280, 960});
  show(stripes);
  expect_window_shows(stripes, {1280, 960}, {0, 0, 1280, 960});
  // A few rows changed in the middle, one pixel changed on the last row.
  Framebuffer banded = stripes;
  banded.bar(100, 201, 500, 203, kWhite);
  banded.put_pixel(7, 479, kWhite);
  show(banded);
  expect_window_shows(banded, {1280, 960}, {0, 0, 1280, 960});
}

// Named WindowBackend/Renderer.*, so the sanitized run treats it as the other window tests.
INSTANTIATE_TEST_SUITE_P(WindowBackend, Renderer, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Accelerated" : "Software"; });

TEST_F(WindowBackendTest, RedrawsCentredInBlackAfterAResize) {
  const Framebuffer frames = frames_picture();
  open(frames);
  xdotool("windowsize " + id() + " 1000 700");
  expect_window_shows(frames, {1000, 700}, {180, 110, 640, 480});
  xdotool("windowsize " + id() + " 1280 990");
  expect_window_shows(frames, {1280, 990}, {0, 15, 1280, 960});
}

TEST_F(WindowBackendTest, TypedKeysArriveOnceEachInOrder) {
  open(frames_picture());
  ASSERT_TRUE(XClient(display_->name()).add_to_keyboard(XK_eacute));
  xdotool("type 'Hi \xC3\xA9'");
  xdotool("key Return BackSpace Tab Escape KP_Enter");
  xdotool("type z");
  EXPECT_EQ(keys_read(), (std::vector<int>{'H', 'i', ' ', 0x82, 13, 8, 9, 27, 13, 'z'}));
}

TEST_F(WindowBackendTest, KeysWithoutACharacterGiveZeroAndCtrlWithALetterItsControlCode) {
  open(frames_picture());
  xdotool("key Up Left F1 F12 Home End Insert Delete Prior Next ctrl+Right ctrl+a ctrl+z");
  EXPECT_EQ(keys_read(), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 26}));
}

TEST_F(WindowBackendTest, KeysTypedBeforeADelayEndsAreKept) {
  open(frames_picture());
  xdotool("type ab");
  backend_->delay(300);
  xdotool("key Return");
  EXPECT_EQ(keys_read(), (std::vector<int>{'a', 'b', 13}));
}

struct Wait {
  const char* name;
  void (*call)(Backend&);
};
constexpr Wait kWaits[] = {
    {"read_key", [](Backend& b) { b.read_key(); }},
    {"delay", [](Backend& b) { b.delay(5000); }},
};

TEST_F(WindowBackendTest, ClosingTheWindowEndsTheWaitWithStatus1) {
  for (const Wait& wait : kWaits) {
    open(frames_picture());
    XClient(display_->name()).request_close(window_);
    try {
      wait.call(*backend_);
      ADD_FAILURE() << wait.name << " returned";
    } catch (const ExitRequest& e) {
      EXPECT_EQ(e.status, 1) << wait.name;
      EXPECT_EQ(e.reason, "") << wait.name;
    }
  }
}

TEST_F(WindowBackendTest, CtrlCEndsTheWaitWithTheStatusOfSigint) {
  for (const Wait& wait : kWaits) {
    open(frames_picture());
    xdotool("key --window " + id() + " ctrl+c");
    try {
      wait.call(*backend_);
      ADD_FAILURE() << wait.name << " returned";
    } catch (const ExitRequest& e) {
      EXPECT_EQ(e.status, 128 + SIGINT) << wait.name;
    }
  }
}

// Runs in a child process: the signal flag, once set, stays set.
[[noreturn]] void wait_through_signal(const Wait& wait, int signal) {
  alarm(10);  // a wait that misses the signal dies of this one instead
  install_interrupt_handlers();
  auto backend = make_window_backend({});
  // Raised on another thread, so only the wait's own check of the flag can notice it.
  std::thread([signal] {
    std::this_thread::sleep_for(200ms);
    std::raise(signal);
  }).detach();
  try {
    wait.call(*backend);
  } catch (const ExitRequest& e) {
    std::_Exit(e.status);
  }
  std::_Exit(0);
}

TEST_F(WindowBackendTest, ASignalEndsTheWaitWithItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Wait& wait : kWaits) {
      EXPECT_EXIT(wait_through_signal(wait, signal), testing::ExitedWithCode(128 + signal), "")
          << wait.name << " signal " << signal;
    }
  }
}

// Sets an environment variable for one scope, or removes it when value is null.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WindowBackendNoDisplay, FailsWithAOneLineReason) {
  const ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr), no_driver("SDL_VIDEODRIVER", nullptr);
  struct Case {
    const char* name;
    const char* display;
  } cases[] = {
      {"DISPLAY not set", nullptr},
      {"no server on the display", ":4095"},
  };
  for (const auto& c : cases) {
    const ScopedEnv display("DISPLAY", c.display);
    try {
      make_window_backend({});
      ADD_FAILURE() << c.name << ": a window opened";
    } catch (const std::runtime_error& e) {
      const std::string reason = e.what();
      EXPECT_EQ(reason.rfind("cannot open a window", 0), 0u) << c.name << ": " << reason;
      EXPECT_EQ(reason.find('\n'), std::string::npos) << c.name << ": " << reason;
    }
  }
}

}  // namespace
}  // namespace screen
