/*
 * Runs `zjmail serve` and a browser page against it, and judges the page by its canvas. A test
 * calls serve() first and passes the server to open() or open_program(); the page that comes back
 * then goes to shows_golden() or shows(). shows_golden() only loads the pinned picture and leaves
 * the waiting and comparing to shows(), which also takes pictures from headless_snapshots().
 * Server and headless runs get the same clock and password, so their screens can be compared pixel
 * for pixel.
 */
#include "tests/web/web_page_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "screen/png_image.h"
#include "testing/golden_images.h"
#include "testing/page_picture.h"

namespace testing_support {
namespace fs = std::filesystem;

namespace {

constexpr char kMismatchDir[] = ZJMAIL_BUILD_DIR "/golden-mismatch/browser";

GoldenImages golden() { return {ZJMAIL_SOURCE_DIR "/tests/golden", kMismatchDir}; }

// tm_year counts from 1900 and tm_mon from 0, so a year of 95 and a month of 2 are written as
// 1995-03.
std::string golden_date() {
  const std::tm t = golden_clock();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

}  // namespace

std::vector<SessionPiece> web_golden_session() {
  std::vector<SessionPiece> pieces = kGoldenSession;
  for (SessionPiece& piece : pieces) {
    // Only the first match in a piece is replaced; the 5 is the length of "morel".
    const auto at = piece.keys.find("morel");
    if (at != std::string::npos) piece.keys.replace(at, 5, kWebAdminPassword);
  }
  return pieces;
}

void WebPageTest::SetUp() {
  if (chromium_binary().empty())
    GTEST_SKIP() << "no /usr/bin/chromium to show the page in: scripts/install-deps test";
}

std::map<std::string, std::string> WebPageTest::environment() const {
  return {{"ZJMAIL_CLOCK", golden_date()}, {"ZJMAIL_ADMIN_PASSWORD", kWebAdminPassword}};
}

std::unique_ptr<WebServer> WebPageTest::serve(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--data-dir=" + folder_.path().string()};
  all.insert(all.end(), args.begin(), args.end());
  return std::make_unique<WebServer>(all, environment());
}

Browser& WebPageTest::browser() {
  // The browser starts at the first call and is then shared by all pages of the test.
  if (!browser_) browser_ = std::make_unique<Browser>();
  return *browser_;
}

Page WebPageTest::open(const WebServer& server, bool watch_sockets) {
  Page page = browser().open_page();
  // This has to come before navigate(): the page's own script must find the replaced WebSocket
  // class when it opens its connection.
  if (watch_sockets) page.add_script_on_load(kSocketWatch);
  page.navigate(server.url());
  return page;
}

Page WebPageTest::open_program(const WebServer& server, bool watch_sockets) {
  Page page = open(server, watch_sockets);
  // A session that has already ended fails this wait too, since kSessionRunning also asks for
  // `ended` to be null.
  if (!page.wait_until(kSessionRunning, 15s))
    throw DevToolsError("the page drew no frame of the program within 15 s; the server said: " +
                        server.error_output());
  return page;
}

::testing::AssertionResult WebPageTest::shows_golden(Page& page, const std::string& name,
                                                     std::chrono::milliseconds limit) {
  const auto expected = screen::read_png(golden().golden_path(name).string());
  if (!expected) return ::testing::AssertionFailure() << "no golden picture " << name;
  return shows(page, *expected, name, limit);
}

::testing::AssertionResult WebPageTest::shows(Page& page, const screen::Framebuffer& expected,
                                              const std::string& name,
                                              std::chrono::milliseconds limit) {
  const std::optional<PagePicture> last = wait_for_picture(page, expected, limit);
  // No value means that the picture matched in time; otherwise this is the last one seen, without
  // a picture if the canvas could not be read.
  if (!last) return ::testing::AssertionSuccess();
  if (!last->picture) return ::testing::AssertionFailure() << name << ": " << last->problem;
  // The picture expected goes beside the one seen and their difference, for a person to look at.
  const fs::path dir = kMismatchDir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // An error in making the folder is not looked at above, because this write then fails and gives
  // the shorter message.
  if (!screen::write_png((dir / (name + ".png")).string(), expected).ok())
    return ::testing::AssertionFailure() << name << ": the page shows another picture";
  return ::testing::AssertionFailure()
         << "the page never showed " << name << " within " << limit.count() << " ms; "
         << GoldenImages(dir, dir).compare(name, *last->picture).message;
}

std::vector<screen::Framebuffer> headless_snapshots(const std::string& keys,
                                                    const ProgramFolder* from,
                                                    const ProgramFolder* into) {
  ProgramFolder scratch;
  const ProgramFolder& run_in = into ? *into : scratch;
  if (from) {
    for (const auto& entry : fs::directory_iterator(from->path()))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
        fs::copy_file(entry.path(), run_in.path() / entry.path().filename());
  }
  const fs::path shots = run_in.path() / ".shots";
  run_in.run(keys, {"--snapshots=" + shots.string()},
             {{"ZJMAIL_CLOCK", golden_date()}, {"ZJMAIL_ADMIN_PASSWORD", kWebAdminPassword}});
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(shots)) names.push_back(entry.path());
  // Directory order is unspecified; the zero-padded names sort in the order taken, 00002.png
  // before 00010.png.
  std::sort(names.begin(), names.end());
  std::vector<screen::Framebuffer> pictures;
  for (const fs::path& name : names) pictures.push_back(*screen::read_png(name.string()));
  return pictures;
}

}  // namespace testing_support
