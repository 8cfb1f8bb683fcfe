// zjmail serve against a client on 127.0.0.1: the page's screens, its end, and each refusal.

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/scratch_dir.h"
#include "tests/serve_fixture.h"

namespace serve_test {
namespace {

// Delays take no time, so that the splash is at once the screen that waits for a key.
const std::map<std::string, std::string> kQuickEnv = {{"ZJMAIL_ADMIN_PASSWORD", "s3cret"},
                                                      {"ZJMAIL_DELAY_SCALE", "0"}};

// Base of the tests named Serve. GoogleTest builds a new one for each test, so each has a scratch
// folder of its own, which serves as data directory, as working directory of the server and as the
// place of its serve.log. The fixture outlives the test body, so a Server or Page declared there
// is gone before scratch_ is.
class Serve : public ::testing::Test {
 protected:
  // Builds the arguments of a server on this test's folder, those in `more` last. Port 0 lets the
  // system pick a free port, which Server then reads from the line the program prints.
  std::vector<std::string> serve(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"serve", "--data-dir=" + scratch_.path().string()};
    if (std::none_of(more.begin(), more.end(),
                     [](const std::string& arg) { return arg.starts_with("--listen="); }))
      args.push_back("--listen=127.0.0.1:0");
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  std::filesystem::path folder() const { return scratch_.path(); }

  files::ScratchDir scratch_;
};

TEST_F(Serve, APageSeesTheProgramsScreensAndItsEnd) {
  Server server(folder(), serve(), kQuickEnv);
  // Checked before anything connects: without an address the port stays 0 and each later step
  // would fail for no visible reason, while the log tells why the server did not start.
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page page(server);
  ASSERT_TRUE(page.open());
  // shows() reads frames until the whole picture equals the golden one, so pictures on the way to
  // it do no harm; it gives up after kPatience.
  EXPECT_TRUE(page.shows("splash"));
  ASSERT_TRUE(page.send("k"));
  EXPECT_TRUE(page.shows("start-menu"));
  ASSERT_TRUE(page.send("3\r"));  // Exit
  // The text message with the end does not stop this loop. It reads on until the connection
  // closes, so frames that come after that message would be drawn too.
  page.read_to_end();
  EXPECT_EQ(page.ended(), "exit 1");
}

// Keys typed past the program's end: the page still ends on the picture the program ended on,
// as the headless run's last snapshot has it.
TEST_F(Serve, ThePagesLastPictureIsTheProgramsLast) {
  const std::filesystem::path shots = folder() / "shots", data = folder() / "headless";
  std::filesystem::create_directories(data);
  // The stream is a temporary, closed at the end of this statement, so the keys are on disk before
  // the headless run opens the file.
  std::ofstream(folder() / "keys") << "k3\r";
  const std::string headless = std::string(ZJMAIL_BINARY) + " --data-dir=" + data.string() +
                               " --keys=" + (folder() / "keys").string() +
                               " --snapshots=" + shots.string() + " 2>/dev/null";
  // std::system returns a wait status, from which WEXITSTATUS takes the exit code. The 1 is the
  // same end the page is told as "exit 1".
  ASSERT_EQ(WEXITSTATUS(std::system(headless.c_str())), 1);
  std::vector<std::filesystem::path> pictures;
  for (const auto& entry : std::filesystem::directory_iterator(shots))
    pictures.push_back(entry.path());
  ASSERT_FALSE(pictures.empty());
  // The greatest path counts as the last picture, which holds only while the snapshot names sort
  // as text in the order they were taken: a "10" would sort before a "9".
  const auto last = screen::read_png(std::max_element(pictures.begin(), pictures.end())->string());
  ASSERT_TRUE(last);

  Server server(folder(), serve(), kQuickEnv);
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page page(server);
  ASSERT_TRUE(page.shows("splash"));
  // The same keys as the headless run, then some that come after Exit was chosen. They must
  // neither change the last picture nor keep it from reaching the page.
  ASSERT_TRUE(page.send("k3\rmore keys"));
  page.read_to_end();
  EXPECT_EQ(page.ended(), "exit 1");
  EXPECT_TRUE(page.picture() == *last) << "the page does not show the program's last picture";
}

TEST_F(Serve, ThePageAndItsScriptAreServedWithTheirPolicy) {
  Server server(folder(), serve());
  ASSERT_TRUE(server.listening()) << server.error_output();
  EXPECT_EQ(http_status(server, "/"), 200);
  EXPECT_EQ(http_status(server, "/zjmail.js"), 200);
  EXPECT_EQ(http_status(server, "/zjmail.css"), 200);
  // The client sends the target as written, without resolving the dots, so it is the server that
  // has to turn this path down.
  EXPECT_EQ(http_status(server, "/../etc/passwd"), 404);
  EXPECT_EQ(http_status(server, "/zjmail.js/"), 404);
  const auto page = http_answer(server, "/");
  EXPECT_NE(page.body().find("<script src=\"/zjmail.js\""), std::string::npos);
  // A missing header reads as an empty string, so each part below would then be reported as not
  // found.
  const std::string policy(page["Content-Security-Policy"]);
  for (const std::string& part :
       std::vector<std::string>{"default-src 'none'", "script-src 'self'", "frame-ancestors 'none'",
                                "connect-src 'self' ws://" + server.host() + "/session"})
    EXPECT_NE(policy.find(part), std::string::npos) << part << " not in " << policy;
  EXPECT_EQ(http_answer(server, "/zjmail.js")["Content-Type"], "text/javascript; charset=utf-8");
  // The Host given here replaces the one http_answer sets first. The policy must still name the
  // server's own address and not the host that was asked for.
  EXPECT_EQ(http_answer(server, "/", {{"Host", "evil.example"}})["Content-Security-Policy"], policy)
      << "a refusal carries it too";
}

TEST_F(Serve, ARequestForAnotherHostIsRefused) {
  Server server(folder(), serve());
  ASSERT_TRUE(server.listening()) << server.error_output();
  // The port is part of the match: the last case has the right address and is refused for lacking
  // its port.
  for (const char* host : {"evil.example", "localhost:1", "127.0.0.1"})
    EXPECT_EQ(http_status(server, "/", {{"Host", host}}), 421) << host;
}

TEST_F(Serve, APageOfAnotherOriginGetsNoSession) {
  Server server(folder(), serve());
  ASSERT_TRUE(server.listening()) << server.error_output();
  // An origin is scheme, host and port together, so the server's own host under https is another
  // origin. Browsers send "null" for a page whose origin is opaque.
  for (const std::string& origin :
       std::vector<std::string>{"http://evil.example", "null", "https://" + server.host()}) {
    // Tried in two ways: a hand-made upgrade request shows the exact status, and a real WebSocket
    // handshake shows that a page gets no session.
    EXPECT_EQ(upgrade_status(server, origin), 403) << origin;
    EXPECT_FALSE(Page(server, origin).open()) << origin;
  }
  // This has to come before the accepted upgrade below, which may start a program of its own.
  EXPECT_TRUE(server.programs().empty()) << "no program was started";
  EXPECT_EQ(upgrade_status(server, server.origin()), 101) << "the page's own origin";
}

TEST_F(Serve, HeadersPastTheLimitAreRefused) {
  Server server(folder(), serve());
  ASSERT_TRUE(server.listening()) << server.error_output();
  // The two paddings lie on either side of the limit; the request line and the other headers add
  // only a few dozen bytes to each.
  EXPECT_EQ(http_status(server, "/", {{"X-Padding", std::string(7000, 'a')}}), 200);
  EXPECT_EQ(http_status(server, "/", {{"X-Padding", std::string(9000, 'a')}}), 431);
}

TEST_F(Serve, SessionsPastTheLimitAreRefused) {
  Server server(folder(), serve({"--max-sessions=1"}));
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page first(server);
  ASSERT_TRUE(first.open());
  // `first` is still connected and holds the only place, so both kinds of attempt are refused
  // while it lives.
  EXPECT_EQ(upgrade_status(server, server.origin()), 503);
  EXPECT_FALSE(Page(server).open());
  first.close();
  first.read_to_end();
  // Once the first session has gone a new one is taken.
  const auto end = std::chrono::steady_clock::now() + kPatience;
  bool taken = false;
  // The server may free the place a little after the connection closes, so a refusal is tried
  // again every 50 ms until kPatience has passed. Each Page here is a temporary, and its
  // connection ends with the statement.
  while (!taken && std::chrono::steady_clock::now() < end) {
    taken = Page(server).open();
    if (!taken) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(taken);
}

TEST_F(Serve, AttemptsPastTheLimitOfAMinuteAreRefused) {
  Server server(folder(), serve({"--attempts-per-minute=3"}));
  ASSERT_TRUE(server.listening()) << server.error_output();
  // A broken connection would give a shorter list, so comparing with five times 200 checks the
  // number of answers as well as their status.
  EXPECT_EQ(statuses_on_one_connection(server, 5), std::vector<int>(5, 200))
      << "a connection is one attempt, however many requests it carries";
  // With a limit of 3, the connection above was the first attempt and these are the second and
  // third. The next request is the fourth and gets 429, as does the upgrade after it.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(http_status(server, "/"), 200) << i;
  EXPECT_EQ(http_status(server, "/"), 429);
  EXPECT_EQ(upgrade_status(server, server.origin()), 429) << "a session is an attempt too";
}

TEST_F(Serve, AKeyMessagePastTheLimitEndsTheSession) {
  Server server(folder(), serve({"--key-message-max=64"}), kQuickEnv);
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page page(server);
  ASSERT_TRUE(page.shows("splash"));
  // One key more than the limit of 64. The result of send() is not checked, as what counts is the
  // close code the server answers with.
  page.send(std::string(65, 'x'));
  page.read_to_end();
  // The reason is filled in from the close frame, so it is known only after read_to_end() has read
  // that far.
  EXPECT_EQ(page.close_reason().code, websocket::close_code::too_big);
}

TEST_F(Serve, AFloodingPageIsCutOffAndAnotherKeepsItsFrames) {
  // The flood comes in messages of 1000 keys, so three of them, 3000 keys, pass this limit if the
  // program has taken none meanwhile.
  Server server(folder(), serve({"--keys-waiting-max=2048"}), kQuickEnv);
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page calm(server), flood(server);
  ASSERT_TRUE(calm.shows("splash"));
  ASSERT_TRUE(flood.shows("splash"));
  // A MiB of keys, never reading a frame.
  const std::string keys(1000, '\t');
  // Stops early once a send fails, which happens when the server has closed the connection.
  for (int i = 0; i < 1024 && flood.send(keys); ++i) {
  }
  ASSERT_TRUE(calm.send("k"));
  EXPECT_TRUE(calm.shows("start-menu"));
  // The frames left unread during the flood come first, and the close frame with its reason after
  // them.
  flood.read_to_end();
  EXPECT_EQ(flood.close_reason().code, websocket::close_code::policy_error);
  EXPECT_NE(server.error_output().find("cut off"), std::string::npos) << server.error_output();
}

TEST_F(Serve, AProgramThatIsKilledEndsItsOwnPageAlone) {
  Server server(folder(), serve(), kQuickEnv);
  ASSERT_TRUE(server.listening()) << server.error_output();
  // The order of declaration matters: `doomed` finishes its handshake before `other` begins, so
  // its program is taken to be the one with the lower process id below.
  Page doomed(server), other(server);
  ASSERT_TRUE(doomed.shows("splash"));
  ASSERT_TRUE(other.shows("splash"));
  const auto programs = server.programs();
  ASSERT_EQ(programs.size(), 2u);
  // The newest program is the second page's; the first is killed.
  ::kill(*std::min_element(programs.begin(), programs.end()), SIGKILL);
  doomed.read_to_end();
  // 137 is 128 + 9, the number of SIGKILL.
  EXPECT_EQ(doomed.ended(), "exit 137");
  ASSERT_TRUE(other.send("k"));
  EXPECT_TRUE(other.shows("start-menu"));
}

TEST_F(Serve, AClosedPageEndsItsProgram) {
  Server server(folder(), serve(), kQuickEnv);
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page page(server);
  ASSERT_TRUE(page.shows("splash"));
  ASSERT_EQ(server.programs().size(), 1u);
  page.close();
  const auto end = std::chrono::steady_clock::now() + kPatience;
  // A program leaves this list when the server has collected its end, which takes a moment after
  // the page closes, hence the polling.
  while (!server.programs().empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(server.programs().empty());
}

TEST_F(Serve, AnIdleSessionEnds) {
  Server server(folder(), serve({"--idle-minutes=0.01"}), kQuickEnv);  // 0.6 s
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page page(server);
  page.read_to_end();
  // 143 is 128 + 15, the number of SIGTERM; the word after it gives the reason, which a page is
  // not told when the whole server stops.
  EXPECT_EQ(page.ended(), "exit 143 idle");
}

TEST_F(Serve, SigtermEndsEveryProgramWithItsFilesWholeAndThenTheServer) {
  Server server(folder(), serve(), kQuickEnv);
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page registering(server), waiting(server);
  ASSERT_TRUE(registering.shows("splash"));
  ASSERT_TRUE(waiting.shows("splash"));
  // One registers an account and is in the middle of a second when the server is stopped.
  ASSERT_TRUE(registering.send("k2\rAnn\rLee\rRome\rann@x.org\rpw\r\r"));
  // No return follows the last name, so the second registration is still open when the signal
  // comes.
  ASSERT_TRUE(registering.send("2\rBob\rRay"));
  std::this_thread::sleep_for(200ms);  // the program takes them
  // 0 means that the server handled SIGTERM and left by itself; killed by the signal it would give
  // 143, and -1 if it outlasted kPatience.
  EXPECT_EQ(server.stop(), 0) << server.error_output();
  // The server has already exited, but what it sent before is still waiting in the sockets and can
  // be read.
  registering.read_to_end();
  waiting.read_to_end();
  EXPECT_EQ(registering.ended(), "exit 143");
  EXPECT_EQ(waiting.ended(), "exit 143");
  EXPECT_TRUE(server.programs().empty());
  // Server runs other commands too: its constructor returns at the first line or the end of
  // output, and wait() gives the status. It empties the shared serve.log, so the first server's
  // errors are gone from here on.
  Server check(folder(), {"check", "--data-dir=" + folder().string()});
  EXPECT_EQ(check.wait(), 0) << check.error_output();
  std::ifstream accounts(folder() / "zjmail.txt");
  EXPECT_TRUE(accounts.good()) << "the first account was kept";
}

TEST_F(Serve, ForwardedForIsBelievedFromATrustedProxyAlone) {
  const auto from = [](const char* address) {
    return std::map<std::string, std::string>{{"X-Forwarded-For", address}};
  };
  {
    // The inner block ends this server before the next one starts on the same folder. Attempts are
    // counted by forwarded address here: the third from one address passes the limit of 2, while
    // another address starts from nothing.
    Server proxied(folder(), serve({"--attempts-per-minute=2", "--trusted-proxy=127.0.0.1"}));
    ASSERT_TRUE(proxied.listening()) << proxied.error_output();
    EXPECT_EQ(http_status(proxied, "/", from("192.0.2.1")), 200);
    EXPECT_EQ(http_status(proxied, "/", from("192.0.2.1")), 200);
    EXPECT_EQ(http_status(proxied, "/", from("192.0.2.1")), 429);
    EXPECT_EQ(http_status(proxied, "/", from("192.0.2.2")), 200) << "another client";
  }
  // Without --trusted-proxy the header is ignored, so three different forwarded addresses count as
  // three attempts of one client.
  Server direct(folder(), serve({"--attempts-per-minute=2"}));
  ASSERT_TRUE(direct.listening()) << direct.error_output();
  EXPECT_EQ(http_status(direct, "/", from("192.0.2.1")), 200);
  EXPECT_EQ(http_status(direct, "/", from("192.0.2.2")), 200);
  EXPECT_EQ(http_status(direct, "/", from("192.0.2.3")), 429) << "all of them 127.0.0.1";
}

// The program learns the address to tag its connection to the folder service with.
TEST_F(Serve, EachSessionsProgramIsToldItsClientsAddress) {
  Server server(folder(), serve({"--trusted-proxy=127.0.0.1"}), kQuickEnv);
  ASSERT_TRUE(server.listening()) << server.error_output();
  Page proxied(server, server.origin(), {{"X-Forwarded-For", "192.0.2.9"}});
  ASSERT_TRUE(proxied.shows("splash"));
  const auto programs = server.programs();
  ASSERT_EQ(programs.size(), 1u);
  // /proc shows the environment a process was started with, so the address must have been set
  // before the program was executed.
  EXPECT_EQ(Server::environment_of(programs[0], "ZJMAIL_WEB_CLIENT"), "192.0.2.9");
}

TEST_F(Serve, WithACertificateItServesHttpsAlone) {
  const std::string cert = (folder() / "cert.pem").string(), key = (folder() / "key.pem").string();
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-keyout " +
      key + " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a certificate";
  Server server(folder(), serve({"--tls-cert=" + cert, "--tls-key=" + key}));
  ASSERT_TRUE(server.listening()) << server.error_output();
  EXPECT_TRUE(server.tls());
  EXPECT_EQ(https_status(server, "/"), 200);
  // http_answer gives 0 when any step fails: the plain request is no TLS handshake, so no HTTP
  // answer can be read.
  EXPECT_EQ(http_status(server, "/"), 0) << "no plain HTTP on the TLS port";
}

// Ten seconds for a request, here one that never ends and a TLS handshake never begun; a test
// of its own that `make check` leaves out, as it takes that long.
TEST(SlowServe, ConnectionsThatNeverFinishARequestAreClosedAfterTenSeconds) {
  files::ScratchDir scratch;
  const std::string cert = (scratch.path() / "cert.pem").string();
  const std::string key = (scratch.path() / "key.pem").string();
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-keyout " +
      key + " -out " + cert + " 2>/dev/null";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // Server changes into its folder before running the program, so "." is the scratch folder.
  Server plain(scratch.path(), {"serve", "--listen=127.0.0.1:0", "--data-dir=."});
  Server tls(scratch.path(), {"serve", "--listen=127.0.0.1:0", "--data-dir=.", "--tls-cert=" + cert,
                              "--tls-key=" + key});
  ASSERT_TRUE(plain.listening() && tls.listening());
  net::io_context io;
  // Plain blocking sockets, which have no expiry as the other clients do; the poll below bounds
  // the wait instead.
  tcp::socket half(io), silent(io);
  half.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), plain.port()));
  silent.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), tls.port()));
  // The empty line that ends the headers is missing, so the server keeps waiting for the rest.
  // `silent` sends nothing at all.
  net::write(half, net::buffer(std::string("GET / HTTP/1.1\r\nHost: ") + plain.host() + "\r\n"));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(http_status(plain, "/"), 200) << "another client is answered meanwhile";
  EXPECT_EQ(https_status(tls, "/"), 200) << "another client is answered meanwhile";
  for (tcp::socket* socket : {&half, &silent}) {
    pollfd p{socket->native_handle(), POLLIN, 0};
    // A closed connection counts as readable, so poll returns 1 for it; 0 would mean that the 15 s
    // ran out.
    ASSERT_EQ(::poll(&p, 1, 15000), 1) << "not closed within 15 s";
    char byte;
    // recv gives 0 for an orderly close and -1 for a reset, and both will do; 1 would be the first
    // byte of an answer.
    EXPECT_LE(::recv(socket->native_handle(), &byte, 1, 0), 0) << "closed without an answer";
  }
  // Time is taken from after both connections were made, when the server's own limit may already
  // be running, so a second is allowed for that.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 9s) << "the limit is 10 s";
}

// A session that sends nothing is pinged, so that a proxy keeps its connection, and is kept.
TEST(SlowServe, AQuietSessionIsPingedWithin25Seconds) {
  files::ScratchDir scratch;
  Server server(scratch.path(), {"serve", "--listen=127.0.0.1:0", "--data-dir=."}, kQuickEnv);
  ASSERT_TRUE(server.listening());
  Page page(server);
  ASSERT_TRUE(page.shows("splash"));
  const auto start = std::chrono::steady_clock::now();
  // Pings are handled inside the read and do not end it, so it runs the full 30 s and fails by its
  // expiry. That closes the connection, so nothing can be read after it.
  EXPECT_FALSE(page.read(30s)) << "no message comes, only pings";
  ASSERT_TRUE(page.first_ping()) << "no ping in 30 s";
  EXPECT_LE(*page.first_ping() - start, 26s);
  EXPECT_TRUE(page.ended().empty()) << page.ended();
}

// Each refusal at start-up: status 2 and its reason, before anything listens.
TEST_F(Serve, WhatCannotBeServedIsRefusedAtStart) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* reason;
  } cases[] = {
      {"the network without TLS",
       {"--listen=0.0.0.0:0"},
       {{"ZJMAIL_ADMIN_PASSWORD", "s3cret"}},
       "needs --tls-cert"},
      {"a folder not shared beyond this computer",
       {"--listen=0.0.0.0:0", "--tls-cert=c.pem", "--tls-key=k.pem"},
       {{"ZJMAIL_ADMIN_PASSWORD", "s3cret"}},
       "loopback address only"},
      {"the default administrator password", {}, {}, "default"},
      {"the default password, given", {}, {{"ZJMAIL_ADMIN_PASSWORD", "morel"}}, "default"},
      {"a certificate that cannot be read",
       {"--tls-cert=none.pem", "--tls-key=none.pem"},
       {{"ZJMAIL_ADMIN_PASSWORD", "s3cret"}},
       "none.pem"},
  };
  for (const auto& c : cases) {
    // Server removes the password variable before applying `env`, so an empty map really means
    // none is set, whatever the tests themselves run with.
    Server server(folder(), serve(c.args), c.env);
    EXPECT_FALSE(server.listening()) << c.name;
    EXPECT_EQ(server.wait(), 2) << c.name;
    // The log is emptied at each start, so the reason found here belongs to this case and not to
    // an earlier one.
    EXPECT_NE(server.error_output().find(c.reason), std::string::npos)
        << c.name << ": " << server.error_output();
  }
}

}  // namespace
}  // namespace serve_test
