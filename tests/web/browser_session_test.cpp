// The program in a page of headless Chromium, served by `zjmail serve`: the screens pixel for
// pixel as the headless program draws them, two pages mailing each other through one folder,
// and the server's limits as a page meets them.

#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

#include "testing/record_bytes.h"
#include "tests/web/web_page_fixture.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using BrowserSession = WebPageTest;

// Registration, sign-in, compose, the listings, reading: each pinned screen as its golden picture.
TEST_F(BrowserSession, EveryScreenOfASessionIsTheGoldenPicture) {
  auto server = serve();
  Page page = open_program(*server);
  for (const SessionPiece& piece : web_golden_session()) {
    if (piece.paused) {
      ASSERT_TRUE(shows_golden(page, piece.paused));
    }
    if (piece.screen) {
      ASSERT_TRUE(shows_golden(page, piece.screen));
    }
    page.type(piece.keys);
  }
  // Exit ends the program with its status, and the page says the session has ended.
  EXPECT_TRUE(page.wait_until("window.zjmail.ended === 1", 10s))
      << page.evaluate("window.zjmail.ended").dump();
  EXPECT_TRUE(page.wait_until(kNoticeShown, 5s));
}

// Every key wait of a session that reads and deletes its welcome message shows what the
// headless program shows at the same wait, and the folder is left byte for byte the same.
TEST_F(BrowserSession, EveryKeyWaitShowsTheHeadlessPictureAndDeletingLeavesTheSameFiles) {
  const std::string keys =
      "k4\nk2\nAnn\rLee\rRome\rann@x.org\npw\r1\nann@x.org\npw\r2\n1\n1\nk2\n2\n1\nk5\n3\n";
  ProgramFolder headless;
  const std::vector<screen::Framebuffer> expected = headless_snapshots(keys, nullptr, &headless);
  ASSERT_EQ(expected.size(), keys.size() + 1) << "a picture at each key wait and one at exit";
  auto server = serve();
  Page page = open_program(*server);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(shows(page, expected[i], "key-wait-" + std::to_string(i + 1)));
    page.press(static_cast<unsigned char>(keys[i]));
  }
  EXPECT_TRUE(shows(page, expected.back(), "exit"));
  ASSERT_TRUE(page.wait_until("window.zjmail.ended === 1", 10s));
  EXPECT_EQ(folder_.read_file("sann@x.org"), "") << "the welcome message was not deleted";
  for (const char* name : {"zjmail.txt", "sann@x.org"})
    EXPECT_EQ(folder_.read_file(name), headless.read_file(name)) << name;
}

// Two pages at once on one folder: each registers, signs in and writes to the other, and each
// inbox listing shows the other's message as the headless program lists the same folder.
TEST_F(BrowserSession, TwoPagesMailEachOtherThroughOneFolder) {
  auto server = serve();
  Page ann = open_program(*server), bob = open_program(*server);
  ann.type("k2\nAnn\rLee\rRome\rann@x.org\npw\r");
  bob.type("k2\nBob\rRay\rOslo\rbob@x.org\npw\r");
  const auto registered = [&] {
    const std::string accounts = folder_.read_file("zjmail.txt");
    return accounts.find("ann@x.org") != std::string::npos &&
           accounts.find("bob@x.org") != std::string::npos;
  };
  for (const auto until = Clock::now() + 20s; !registered() && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(registered()) << folder_.read_file("zjmail.txt").size() << " bytes of accounts";
  ann.type("1\nann@x.org\npw\r1\nbob@x.org\nHello\nHi Bob.#\n");
  bob.type("1\nbob@x.org\npw\r1\nann@x.org\nRe\nHi Ann.#\n");
  const auto delivered = [&] {
    return folder_.read_file("sann@x.org").size() == 2 * 389 &&
           folder_.read_file("sbob@x.org").size() == 2 * 389;
  };
  for (const auto until = Clock::now() + 20s; !delivered() && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(delivered());
  EXPECT_EQ(message_at(folder_.read_file("sbob@x.org"), 1).frmid, "ann@x.org");
  EXPECT_EQ(message_at(folder_.read_file("sann@x.org"), 1).sub, "Re");
  // From the sending screen back to the menu, and the inbox listed.
  ann.type("k2\n");
  bob.type("k2\n");
  const std::pair<Page*, std::string> pages[] = {{&ann, "ann@x.org"}, {&bob, "bob@x.org"}};
  for (const auto& [page, address] : pages) {
    const std::string sign_in = "k1\n" + address + "\npw\r2\n";
    const auto listed = headless_snapshots(sign_in, &folder_);
    // A picture at each key wait, at the wait for a key past the last, and at exit.
    ASSERT_EQ(listed.size(), sign_in.size() + 2) << address;
    EXPECT_TRUE(shows(*page, listed[sign_in.size()], "inbox-of-" + address));
  }
}

// A page of another origin (a data: page, whose origin is null, or a page of another server on
// another port) cannot open a session: the server refuses the upgrade and starts no program.
TEST_F(BrowserSession, APageOfAnotherOriginIsRefused) {
  auto server = serve();
  ProgramFolder other_folder;
  WebServer other({"--data-dir=" + other_folder.path().string()}, environment());
  const std::string target = "ws://127.0.0.1:" + std::to_string(server->port()) + "/session";
  const std::string attempt =
      "new Promise(done => { const s = new WebSocket('" + target +
      "'); s.onopen = () => { s.close(); done('open'); };"
      " s.onerror = () => done('refused'); setTimeout(() => done('no answer'), 5000); })";
  Page blank = browser().open_page();
  blank.navigate("data:text/html,<p>elsewhere</p>");
  EXPECT_EQ(blank.evaluate(attempt), "refused") << "a data: page";
  Page foreign = open(other);
  EXPECT_EQ(foreign.evaluate(attempt), "refused") << "a page of " << other.url();
  EXPECT_TRUE(server->children().empty()) << "a refused page got a program";
  // The same attempt from the server's own page is let in.
  Page own = open(*server);
  EXPECT_EQ(own.evaluate(attempt), "open");
}

// A page that floods its session with keys is cut off; meanwhile another page's keys are
// answered, each with a new frame within 500 ms.
TEST_F(BrowserSession, AFloodingPageIsCutOffWhileAnotherIsAnswered) {
  auto server = serve();
  Page flood = open_program(*server, true), other = open_program(*server);
  ASSERT_TRUE(shows_golden(other, "splash"));
  other.type("k");
  ASSERT_TRUE(shows_golden(other, "start-menu"));
  flood.type("k");
  ASSERT_TRUE(flood.wait_until("window.__sent.length > 0", 5s)) << "the page sent no key";
  // The page's own message for a key, sent again and again: a mebibyte and more, all at once.
  flood.evaluate(
      "(() => { const s = window.__sockets[0], m = window.__sent[window.__sent.length - 1];"
      "  const size = typeof m === 'string' ? m.length : (m.byteLength || m.size || 1);"
      "  window.__flooded = 0;"
      "  for (let sent = 0; sent < 1.5 * 1024 * 1024 && s.readyState === 1; sent += size)"
      "    { s.send(m); ++window.__flooded; } })()");
  for (const char key : std::string("1234")) {
    const int before = other.evaluate("window.zjmail.framesDrawn").get<int>();
    const auto start = Clock::now();
    other.press(static_cast<unsigned char>(key));
    EXPECT_TRUE(other.wait_until("window.zjmail.framesDrawn > " + std::to_string(before), 500ms))
        << "key " << key << " got no frame within 500 ms while the other page flooded";
    EXPECT_LT(Clock::now() - start, 1s);
  }
  EXPECT_TRUE(flood.wait_until("window.__sockets[0].readyState === 3", 15s))
      << "the flooding page was not cut off";
  EXPECT_TRUE(flood.wait_until(kNoticeShown, 5s));
  EXPECT_NE(server->error_output().find("cut off"), std::string::npos) << server->error_output();
  EXPECT_TRUE(other.evaluate(kSessionRunning).get<bool>());
  // Its program is ended with the page, not left working through the keys it had taken.
  for (const auto until = Clock::now() + 5s; server->children().size() > 1 && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server->children().size(), 1u) << "the flooding page's program still runs";
}

// A session without a key for the idle time ends; one whose keys keep coming goes on.
TEST_F(BrowserSession, AnIdleSessionEndsAndABusyOneGoesOn) {
  auto server = serve({"--idle-minutes=0.03"});  // 1.8 s
  Page idle = open_program(*server), busy = open_program(*server);
  const auto start = Clock::now();
  while (Clock::now() - start < 4s) {
    busy.press('k');
    std::this_thread::sleep_for(400ms);
  }
  EXPECT_TRUE(idle.evaluate(kSessionEnded).get<bool>()) << "an idle session outlived its limit";
  EXPECT_TRUE(idle.wait_until(kNoticeShown, 5s));
  EXPECT_FALSE(busy.evaluate(kSessionEnded).get<bool>()) << "a session ended while keys came";
  EXPECT_TRUE(busy.wait_until(kSessionEnded, 10s)) << "the busy session, idle at last, went on";
  for (const auto until = Clock::now() + 5s; !server->children().empty() && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(server->children().empty()) << "an ended session's program still runs";
}

// Past the limit a page gets no session and says so; a session that ends makes room.
TEST_F(BrowserSession, ThePageOverTheSessionLimitIsRefusedUntilOneEnds) {
  auto server = serve({"--max-sessions=2"});
  Page first = open_program(*server), second = open_program(*server);
  Page third = open(*server);
  EXPECT_TRUE(third.wait_until(kNoticeShown, 10s)) << "the third page says nothing";
  EXPECT_EQ(third.evaluate("window.zjmail.framesDrawn"), 0);
  EXPECT_EQ(server->children().size(), 2u);
  first.close();
  for (const auto until = Clock::now() + 10s;
       server->children().size() > 1 && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  ASSERT_EQ(server->children().size(), 1u) << "the closed page's program still runs";
  Page fourth = open_program(*server);
  EXPECT_TRUE(fourth.evaluate(kSessionRunning).get<bool>());
  EXPECT_TRUE(second.evaluate(kSessionRunning).get<bool>());
}

// SIGTERM ends every session's program and then the server; the folder is whole and the pages
// say their session has ended.
TEST_F(BrowserSession, SigtermEndsEverySessionAndLeavesEveryFileWhole) {
  auto server = serve();
  Page writer = open_program(*server), registering = open_program(*server);
  writer.type("k2\nAnn\rLee\rRome\rann@x.org\npw\r1\nann@x.org\npw\r");
  for (const auto until = Clock::now() + 15s;
       folder_.read_file("sann@x.org").empty() && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  // One page sends mail to itself again and again, one is halfway through a registration.
  for (int i = 0; i < 5; ++i) writer.type("1\nann@x.org\nS" + std::to_string(i) + "\nBody.#\nk");
  registering.type("k2\nBob\rRay\rOs");
  std::this_thread::sleep_for(300ms);
  const std::vector<pid_t> programs = server->children();
  ASSERT_EQ(programs.size(), 2u);
  EXPECT_EQ(server->terminate(15s), 0) << server->error_output();
  for (const pid_t pid : programs) EXPECT_NE(::kill(pid, 0), 0) << "program " << pid << " lives on";
  EXPECT_TRUE(writer.wait_until(kSessionEnded, 5s));
  EXPECT_TRUE(registering.wait_until(kNoticeShown, 5s));
  const ProgramRun check = folder_.command({"check", "--data-dir=" + folder_.path().string()}, "");
  EXPECT_EQ(check.status, 0) << check.error_output;
  EXPECT_EQ(folder_.read_file("zjmail.txt").size() % 107, 0u);
  EXPECT_EQ(folder_.read_file("sann@x.org").size() % 389, 0u);
  EXPECT_EQ(account_at(folder_.read_file("zjmail.txt"), 0).email, "ann@x.org");
}

}  // namespace
