// The real program in a real window under a virtual X server: whole sessions typed with
// xdotool, their screens compared pixel for pixel with the headless snapshots of the same
// session and with the golden images, keys that type no character, Ctrl+C, and the window's
// close button ending the program with status 1.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "screen/png_image.h"
#include "screen/window/layout.h"
#include "testing/golden_session.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"
#include "testing/window_test_display.h"  // last: Xlib's macros

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using screen::test::VirtualDisplay;
using screen::test::XClient;

// The session, a piece at a time; a named piece is a screen compared before its first key.
const std::vector<SessionPiece> kSession = {
    {"splash", "k"},
    {"start menu", "2\n"},
    {"registration form", "Ann\nLee\nRome\nann@x.org\npw\n"},
    {nullptr, "2\nBob\nRay\nOslo\nbob@x.org\npw\n1\n"},
    {"sign-in form", "ann@x.org\npw\n"},
    {"home menu", "1\n"},
    {"compose screen", "BOB@X.ORG hi\nSubj\nline#\n"},
    {"sending notice", "k"},
    {nullptr, "5\n1\nbob@x.org\npw\n2\n1\n16\nk2\n2\n16\nk5\n"},
    {"start menu again", ""},
};

std::string xdotool_name(char key) {
  switch (key) {
    case '\n':
    case '\r':
      return "Return";
    case ' ':
      return "space";
    case '@':
      return "at";
    case '.':
      return "period";
    case '#':
      return "numbersign";
    default:
      return std::string(1, key);
  }
}

int files_in(const fs::path& dir) {
  std::error_code ec;
  int n = 0;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
  return n;
}

// The window's picture scaled back to 640x480 equals the headless snapshot.
::testing::AssertionResult same_picture(XClient& x, Window window, const fs::path& snapshot) {
  const auto expected = screen::read_png(snapshot.string());
  if (!expected) return ::testing::AssertionFailure() << "no snapshot " << snapshot;
  int differing = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {  // the server may still be drawing
    const auto shot = x.grab(window);
    if (!shot) return ::testing::AssertionFailure() << "no screenshot";
    const screen::PixelRect at = screen::picture_placement(shot->width, shot->height);
    const int scale = at.width / screen::Framebuffer::kWidth;
    differing = 0;
    for (int y = 0; y < screen::Framebuffer::kHeight; ++y) {
      for (int xp = 0; xp < screen::Framebuffer::kWidth; ++xp) {
        const auto& got = shot->at(at.x + xp * scale, at.y + y * scale);
        const auto& want = screen::kPalette[expected->at(xp, y)];
        differing += got.r != want.r || got.g != want.g || got.b != want.b;
      }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return ::testing::AssertionFailure() << differing << " pixels differ";
}

class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!screen::test::installed("Xvfb") || !screen::test::installed("xdotool"))
      GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps installs them)";
    display_ = VirtualDisplay::start();
    ASSERT_TRUE(display_) << "Xvfb did not start";
  }
  pid_t start_window(const fs::path& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      setenv("DISPLAY", display_->name().c_str(), 1);
      setenv("ZJMAIL_DELAY_SCALE", "0", 1);
      std::freopen("/dev/null", "w", stderr);
      execl(ZJMAIL_BINARY, ZJMAIL_BINARY, "--backend=window", "--snapshots=snaps", "--trace=trace",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  std::optional<std::string> xdotool(const std::string& args) {
    return screen::test::output_of("DISPLAY=" + display_->name() + " xdotool " + args);
  }

  // One stretch of a walk: keys by their xdotool names, and the screen to look at before them.
  struct Step {
    const char* screen;
    std::vector<std::string> keys;
  };
  static std::vector<Step> steps_of(const std::vector<SessionPiece>& pieces) {
    std::vector<Step> steps;
    for (const SessionPiece& piece : pieces) {
      steps.push_back({piece.screen, {}});
      for (const char key : piece.keys) steps.back().keys.push_back(xdotool_name(key));
    }
    return steps;
  }

  // Starts the program in a window of its own in `folder` and finds the window.
  void open_window(const fs::path& folder) {
    snaps_ = folder / "snaps";
    pid_ = start_window(folder);
    const auto found = xdotool("search --sync --name 'ZJ Mail Server'");
    ASSERT_TRUE(found) << "no window appeared";
    window_ = std::stoul(*found);
  }
  // Presses the keys one at a time, each once the program waits for it (it takes a snapshot at
  // every wait); before the first key of a named step, `look` is shown the screen's name and
  // the number of its wait.
  void walk(const std::vector<Step>& steps, const std::function<void(const char*, int)>& look) {
    int waits = 0;
    const auto reach_wait = [&](int n) {
      for (int i = 0; i < 400 && files_in(snaps_) < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return files_in(snaps_) >= n;
    };
    for (const Step& step : steps) {
      ASSERT_TRUE(reach_wait(waits + 1)) << "the program never waited for key " << waits + 1;
      if (step.screen) look(step.screen, waits + 1);
      for (const std::string& key : step.keys) {
        ASSERT_TRUE(press(key)) << "xdotool could not press " << key << ", key " << waits + 1;
        ASSERT_TRUE(reach_wait(++waits + 1)) << "stuck after " << key << ", key " << waits;
      }
    }
  }
  // Presses a key in the window. xdotool sends the release after the press, and a key that
  // ends the program may have closed the window by then, which xdotool reports as a failure:
  // the press was taken if the program ends.
  bool press(const std::string& key) {
    return xdotool("key --window " + std::to_string(window_) + " " + key) || ends();
  }
  // Whether the program ends within 4 s; it is left for exit_status() to collect.
  bool ends() const { return screen::test::ends_soon(pid_); }
  // The program's exit status once it has ended; -1 if it does not end within 4 s (it is
  // killed then).
  int exit_status() {
    if (!ends()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      return -1;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::unique_ptr<VirtualDisplay> display_;
  fs::path snaps_;
  pid_t pid_ = -1;
  Window window_ = 0;
};

TEST_F(WindowSession, LooksAsHeadlessKeyForKeyAndClosingTheWindowEndsIt) {
  std::string all_keys;
  for (const auto& piece : kSession) all_keys += piece.keys;
  ProgramFolder headless, windowed;
  const ProgramRun reference = headless.run(all_keys + "3\n", {"--snapshots=snaps"});
  ASSERT_EQ(reference.status, 1) << reference.error_output;

  ASSERT_NO_FATAL_FAILURE(open_window(windowed.path()));
  XClient x(display_->name());
  ASSERT_TRUE(x.connected());
  ASSERT_NO_FATAL_FAILURE(walk(steps_of(kSession), [&](const char* screen, int wait) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.png", wait);
    EXPECT_TRUE(same_picture(x, window_, headless.path() / "snaps" / name)) << screen;
  }));

  // The session did its work: sent, read, and deleted again.
  EXPECT_EQ(message_at(windowed.read_file("ann@x.org"), 0).sub, "Subj");
  EXPECT_EQ(windowed.read_file("sbob@x.org").size(), 389u);
  EXPECT_EQ(windowed.read_file("sann@x.org").size(), 389u);

  x.request_close(window_);
  EXPECT_EQ(exit_status(), 1) << "closing the window did not end the program";
  const std::string trace = windowed.read_file("trace");
  EXPECT_NE(trace.find("{\"op\":\"exit\",\"status\":1}"), std::string::npos);
}

// The screens that show no date look in the window exactly as their golden images, the user
// list of thirty accounts with its title box scrolled off among them.
TEST_F(WindowSession, ShowsTheGoldenImages) {
  ProgramFolder folder;
  folder.write_file("zjmail.txt", thirty_accounts());
  ASSERT_NO_FATAL_FAILURE(open_window(folder.path()));
  XClient x(display_->name());
  ASSERT_TRUE(x.connected());
  int looked = 0;
  ASSERT_NO_FATAL_FAILURE(walk(steps_of(kThirtyAccountsSession), [&](const char* screen, int) {
    const fs::path golden =
        fs::path(ZJMAIL_SOURCE_DIR "/tests/golden") / (std::string(screen) + ".png");
    EXPECT_TRUE(same_picture(x, window_, golden)) << screen;
    ++looked;
  }));
  EXPECT_EQ(looked, 4);
  EXPECT_EQ(exit_status(), 1);
}

// Keys that type no character are key presses all the same: F1 ends the splash; arrows typed
// into a name, an address and a password change nothing of them. Ctrl+C then ends the program
// as it would in a terminal.
TEST_F(WindowSession, KeysWithoutACharacterArePressesThatTypeNothingAndCtrlCEndsTheProgram) {
  ProgramFolder folder;
  ASSERT_NO_FATAL_FAILURE(open_window(folder.path()));
  const Step keys = {
      nullptr,
      {
          "F1", "2",      "Return",                                       // splash, start menu
          "A",  "Up",     "n",      "n",      "Return",                   // first name
          "L",  "e",      "e",      "Return", "R",      "o",   "m",       // last name, city
          "e",  "Return", "a",      "Left",   "n",      "n",   "at",      // address
          "x",  "period", "o",      "r",      "g",      "End", "Return",  //
          "p",  "Down",   "w",      "Return",                             // password
      }};
  ASSERT_NO_FATAL_FAILURE(walk({keys}, {}));
  EXPECT_TRUE(press("ctrl+c"));
  EXPECT_EQ(exit_status(), 130);

  const Account a = account_at(folder.read_file("zjmail.txt"), 0);
  EXPECT_EQ(a.fname, "Ann");
  EXPECT_EQ(a.email, "ann@x.org");
  EXPECT_EQ(a.pass, "pw");
  const std::string trace = folder.read_file("trace");
  EXPECT_EQ(trace.find("{\"op\":\"key\",\"code\":0,\"reader\":\"getch\"}"),
            trace.find("{\"op\":\"key\""))
      << "the splash did not take F1 as the key 0";
  EXPECT_NE(trace.find("{\"op\":\"exit\",\"status\":130}"), std::string::npos);
}

}  // namespace
