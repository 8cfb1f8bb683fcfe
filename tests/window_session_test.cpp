// The real program in a real window under a virtual X server: a whole session typed with
// xdotool, its screens compared pixel for pixel with the headless snapshots of the same
// session, and the window's close button ending the program with status 1.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "screen/png_image.h"
#include "screen/window/layout.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"
#include "testing/window_test_display.h"  // last: Xlib's macros

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using screen::test::VirtualDisplay;
using screen::test::XClient;

// The session, a piece at a time; a named piece is a screen compared before its first key.
struct Piece {
  const char* screen;
  std::string keys;
};
const std::vector<Piece> kSession = {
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
  std::unique_ptr<VirtualDisplay> display_;
};

TEST_F(WindowSession, LooksAsHeadlessKeyForKeyAndClosingTheWindowEndsIt) {
  std::string all_keys;
  for (const auto& piece : kSession) all_keys += piece.keys;
  ProgramFolder headless, windowed;
  const ProgramRun reference = headless.run(all_keys + "3\n", {"--snapshots=snaps"});
  ASSERT_EQ(reference.status, 1) << reference.error_output;

  const pid_t pid = start_window(windowed.path());
  const auto found = xdotool("search --sync --name 'ZJ Mail Server'");
  ASSERT_TRUE(found) << "no window appeared";
  const Window window = std::stoul(*found);
  XClient x(display_->name());
  ASSERT_TRUE(x.connected());

  const fs::path snaps = windowed.path() / "snaps";
  int waits = 0;
  const auto reach_wait = [&](int n) {
    for (int i = 0; i < 400 && files_in(snaps) < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return files_in(snaps) >= n;
  };
  for (const auto& piece : kSession) {
    ASSERT_TRUE(reach_wait(waits + 1)) << "the program never waited for key " << waits + 1;
    if (piece.screen) {
      char name[16];
      std::snprintf(name, sizeof name, "%05d.png", waits + 1);
      EXPECT_TRUE(same_picture(x, window, headless.path() / "snaps" / name)) << piece.screen;
    }
    for (const char key : piece.keys) {
      ASSERT_TRUE(xdotool("key --window " + std::to_string(window) + " " + xdotool_name(key)));
      ASSERT_TRUE(reach_wait(++waits + 1)) << "stuck after key " << waits << " of " << piece.screen;
    }
  }

  // The session did its work: sent, read, and deleted again.
  EXPECT_EQ(message_at(windowed.read_file("ann@x.org"), 0).sub, "Subj");
  EXPECT_EQ(windowed.read_file("sbob@x.org").size(), 389u);
  EXPECT_EQ(windowed.read_file("sann@x.org").size(), 389u);

  x.request_close(window);
  int status = -1;
  for (int i = 0; i < 400 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (kill(pid, 0) == 0 && status == -1) {
    kill(pid, SIGKILL);
    FAIL() << "closing the window did not end the program";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string trace = windowed.read_file("trace");
  EXPECT_NE(trace.find("{\"op\":\"exit\",\"status\":1}"), std::string::npos);
}

// Keys that type no character are key presses all the same: F1 ends the splash; arrows typed
// into a name, an address and a password change nothing of them. Ctrl+C then ends the program
// as it would in a terminal.
TEST_F(WindowSession, KeysWithoutACharacterArePressesThatTypeNothingAndCtrlCEndsTheProgram) {
  ProgramFolder folder;
  const pid_t pid = start_window(folder.path());
  const auto found = xdotool("search --sync --name 'ZJ Mail Server'");
  ASSERT_TRUE(found) << "no window appeared";
  const std::string window = std::to_string(std::stoul(*found));
  const fs::path snaps = folder.path() / "snaps";
  const auto reach_wait = [&](int n) {
    for (int i = 0; i < 400 && files_in(snaps) < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return files_in(snaps) >= n;
  };
  const char* keys[] = {
      "F1", "2",      "Return",                                       // splash, start menu
      "A",  "Up",     "n",      "n",      "Return",                   // first name
      "L",  "e",      "e",      "Return", "R",      "o",   "m",       // last name, city
      "e",  "Return", "a",      "Left",   "n",      "n",   "at",      // address
      "x",  "period", "o",      "r",      "g",      "End", "Return",  //
      "p",  "Down",   "w",      "Return",                             // password
  };
  int waits = 1;
  ASSERT_TRUE(reach_wait(waits)) << "the splash never waited";
  for (const char* key : keys) {
    ASSERT_TRUE(xdotool("key --window " + window + " " + key));
    ASSERT_TRUE(reach_wait(++waits)) << "stuck after " << key << ", key " << waits - 1;
  }
  // The window may be gone before xdotool sends the release of the keys, which it reports.
  xdotool("key --window " + window + " ctrl+c");
  int status = -1;
  for (int i = 0; i < 400 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (status == -1) {
    kill(pid, SIGKILL);
    FAIL() << "Ctrl+C did not end the program";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);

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
