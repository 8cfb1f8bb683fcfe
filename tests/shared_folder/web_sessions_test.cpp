// zjmail serve on the shared folder: each session is a client of the folder service, tagged with
// its browser's address, so that the service's limits count each address on its own.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/serve_fixture.h"
#include "tests/shared_folder/service_fixture.h"

namespace testing_support {
namespace {

class WebSessions : public ServiceFixture {};

// Registers `name` from a page the trusted proxy says is `client`, and ends the program with
// `then` (after a refusal, its notice takes a key first).
void register_from(const serve_test::Server& server, const std::string& client,
                   const std::string& name, const std::string& then = "3\r") {
  serve_test::Page page(server, server.origin(), {{"X-Forwarded-For", client}});
  ASSERT_TRUE(page.open()) << name;
  ASSERT_TRUE(page.shows("splash")) << name;
  page.send("k2\r" + name + "\r" + name + "\rCity\r" + name + "@x.org\rpw\r" + then);
  page.read_to_end();
  EXPECT_EQ(page.ended(), "exit 1") << name;
}

std::string accounts_file(const fs::path& folder) {
  std::ifstream in(folder / "zjmail.txt");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(WebSessions, TheServiceCountsEachBrowsersAddressOnItsOwn) {
  write_config("front_ends = root\nregistrations = 1\n");
  ASSERT_TRUE(start_service()) << service_errors();
  const fs::path scratch = root().home;
  fs::create_directories(scratch);
  serve_test::Server server(
      scratch, {"serve", "--shared", "--listen=127.0.0.1:0", "--trusted-proxy=127.0.0.1"},
      {{"ZJMAIL_DELAY_SCALE", "0"}}, ZJMAIL_SCRATCH_PROGRAM);
  ASSERT_TRUE(server.listening()) << server.error_output();
  register_from(server, "192.0.2.1", "ann");
  register_from(server, "192.0.2.2", "bob");  // an address of its own: a registration of its own
  register_from(server, "192.0.2.1", "cyd", "k3\r");  // the first address's second: refused
  EXPECT_EQ(server.stop(), 0) << server.error_output();
  const std::string accounts = accounts_file(folder());
  EXPECT_NE(accounts.find("ann@x.org"), std::string::npos) << server.error_output();
  EXPECT_NE(accounts.find("bob@x.org"), std::string::npos) << server.error_output();
  EXPECT_EQ(accounts.find("cyd@x.org"), std::string::npos);
}

TEST_F(WebSessions, ASessionWhoseTagIsRefusedEndsAtOnce) {
  write_config("registrations = 1\n");  // no front end
  ASSERT_TRUE(start_service()) << service_errors();
  const fs::path scratch = root().home;
  fs::create_directories(scratch);
  serve_test::Server server(scratch, {"serve", "--shared", "--listen=127.0.0.1:0"},
                            {{"ZJMAIL_DELAY_SCALE", "0"}}, ZJMAIL_SCRATCH_PROGRAM);
  ASSERT_TRUE(server.listening()) << server.error_output();
  serve_test::Page page(server);
  ASSERT_TRUE(page.open());
  page.read_to_end();
  EXPECT_EQ(page.ended(), "exit 2");
  EXPECT_NE(server.error_output().find("only a front end"), std::string::npos)
      << server.error_output();
}

}  // namespace
}  // namespace testing_support
