// The test client of the browser's DevTools protocol, on pages of its own: scripts evaluated,
// key presses as the page sees them, pages apart from each other, a canvas read back as
// palette colours, bounded waits, and the browser gone with its profile afterwards.

#include "testing/devtools.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/page_picture.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

// A data: address of `html`, every byte that could end or bend the address escaped.
std::string data_url(const std::string& html) {
  std::string url = "data:text/html,";
  for (const unsigned char c : html) {
    if (std::isalnum(c) || std::string("-_.~ ").find(static_cast<char>(c)) != std::string::npos) {
      url += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

// Records every keydown the document gets, as the page that shows the program takes keys.
const char kKeyPage[] =
    "<body><script>window.seen = [];"
    "document.addEventListener('keydown', e => {"
    "  window.seen.push((e.ctrlKey ? 'Ctrl+' : '') + e.key); e.preventDefault(); });"
    "</script></body>";

class DevTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (chromium_binary().empty())
      GTEST_SKIP() << "no /usr/bin/chromium: scripts/install-deps test";
  }
};

TEST_F(DevTools, EvaluatesScriptsAwaitsPromisesAndReportsTheirFailures) {
  Browser browser;
  Page page = browser.open_page();
  page.navigate(data_url("<title>t</title><p id=p>seven</p>"));
  EXPECT_EQ(page.evaluate("document.getElementById('p').textContent"), "seven");
  EXPECT_EQ(page.evaluate("new Promise(r => setTimeout(() => r(6 * 7), 30))"), 42);
  EXPECT_EQ(page.evaluate("({a: [1, 'b']})"), DevJson::parse(R"({"a":[1,"b"]})"));
  try {
    page.evaluate("no_such_name + 1");
    ADD_FAILURE() << "a script error passed unnoticed";
  } catch (const DevToolsError& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_name"), std::string::npos) << e.what();
  }
}

TEST_F(DevTools, TypesKeysAsThePageSeesThem) {
  const struct {
    std::string typed;
    DevJson seen;
  } cases[] = {
      {"aZ7 #", {"a", "Z", "7", " ", "#"}},
      {"\n\r\b\t\x1b", {"Enter", "Enter", "Backspace", "Tab", "Escape"}},
      {"\x01\x03\x1a", {"Ctrl+a", "Ctrl+c", "Ctrl+z"}},
      {"\x82", {"\u00e9"}},  // code page 437's e acute
  };
  Browser browser;
  Page page = browser.open_page();
  page.navigate(data_url(kKeyPage));
  for (const auto& c : cases) {
    page.evaluate("window.seen = []");
    page.type(c.typed);
    EXPECT_EQ(page.evaluate("window.seen"), c.seen) << c.seen.dump();
  }
}

TEST_F(DevTools, KeepsEachPageApartAndWaitsForWhatOneWaitsFor) {
  Browser browser;
  Page first = browser.open_page(), second = browser.open_page();
  first.navigate(data_url(kKeyPage));
  second.navigate(data_url(kKeyPage));
  first.type("x");
  second.type("yy");
  EXPECT_EQ(first.evaluate("window.seen"), DevJson({"x"}));
  EXPECT_EQ(second.evaluate("window.seen"), DevJson({"y", "y"}));
  first.evaluate("setTimeout(() => window.done = true, 100)");
  EXPECT_FALSE(second.wait_until("window.done", 300ms));
  EXPECT_TRUE(first.wait_until("window.done", 5s));
}

// An event is its own page's: one page's load is not another's, and a wait for an event that
// does not come ends.
TEST_F(DevTools, WaitsForAnEventOfTheRightPage) {
  Browser browser;
  Page quiet = browser.open_page(), loading = browser.open_page();
  loading.navigate(data_url("<p>loaded</p>"));
  EXPECT_EQ(browser.wait_event("Page.loadEventFired", loading.session(), 5s)["sessionId"],
            loading.session());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(browser.wait_event("Page.loadEventFired", quiet.session(), 500ms), DevToolsError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(DevTools, GivesUpOnAnAnswerThatDoesNotCome) {
  // The browser starts and opens its page at the usual patience: a loaded machine may take
  // more than a second for that.
  Browser browser;
  Page page = browser.open_page();
  browser.answer_within(1s);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(page.evaluate("new Promise(r => setTimeout(() => r('late'), 1500))"), DevToolsError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  // The late answer comes first; the next command still gets its own.
  std::this_thread::sleep_for(1s);
  browser.answer_within(20s);
  EXPECT_EQ(page.evaluate("1 + 1"), 2);
}

TEST_F(DevTools, EndsTheBrowserAndRemovesItsProfile) {
  pid_t pid;
  std::filesystem::path profile;
  {
    Browser browser;
    pid = browser.pid();
    profile = browser.scratch();
    ASSERT_TRUE(std::filesystem::exists(profile));
    browser.open_page().navigate(data_url("<p>x</p>"));
  }
  EXPECT_NE(::kill(pid, 0), 0) << "the browser still runs";
  EXPECT_FALSE(std::filesystem::exists(profile));
}

// Each palette colour in a band of its own; a pixel off the palette, or a transparent one, is
// named with where it is.
TEST_F(DevTools, ReadsTheCanvasAsPaletteColours) {
  const char page_html[] =
      "<canvas id=screen width=640 height=480></canvas><script>"
      "const p = ['#000000','#0000aa','#00aa00','#00aaaa','#aa0000','#aa00aa','#aa5500',"
      "'#aaaaaa','#555555','#5555ff','#55ff55','#55ffff','#ff5555','#ff55ff','#ffff55','#ffffff'];"
      "const g = document.getElementById('screen').getContext('2d');"
      "p.forEach((c, i) => { g.fillStyle = c; g.fillRect(i * 40, 0, 40, 480); });"
      "</script>";
  Browser browser;
  Page page = browser.open_page();
  page.navigate(data_url(page_html));
  screen::Framebuffer expected;
  for (int i = 0; i < 16; ++i)
    expected.bar(i * 40, 0, i * 40 + 39, 479, static_cast<screen::Colour>(i));
  const PagePicture read = page_picture(page);
  ASSERT_TRUE(read.picture) << read.problem;
  EXPECT_TRUE(*read.picture == expected);
  page.evaluate("g.fillStyle = '#123456'; g.fillRect(100, 200, 1, 1)");
  EXPECT_EQ(page_picture(page).problem,
            "the canvas shows a colour of no palette index at (100, 200)");
  page.evaluate("g.clearRect(3, 4, 1, 1)");
  EXPECT_EQ(page_picture(page).problem, "the canvas shows a colour of no palette index at (3, 4)");
  EXPECT_EQ(page_picture(page, "nothing").problem, "the page has no canvas #nothing");
}

}  // namespace
