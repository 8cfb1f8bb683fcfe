/*
 * Tests the way of the settings from text to struct and back: parsing of listen addresses, the
 * combinations that are refused, and the round trip through the server's command line. The first
 * two run over tables of cases, and each failure names its case.
 */
#include "web/options.h"

#include <gtest/gtest.h>

#include "web/listen_address.h"

namespace web {
namespace {

TEST(ListenAddress, NumericAddressesAndPorts) {
  const struct {
    const char* text;
    bool valid;
    bool loopback;
    const char* authority;  // with port 80
  } cases[] = {
      {"127.0.0.1:8080", true, true, "127.0.0.1:80"},
      {"127.1.2.3:0", true, true, "127.1.2.3:80"},
      {"[::1]:8080", true, true, "[::1]:80"},
      {"0.0.0.0:443", true, false, "0.0.0.0:80"},
      {"192.0.2.1:1", true, false, "192.0.2.1:80"},
      {"[::]:8080", true, false, "[::]:80"},
      {"localhost:8080", false, false, ""},
      {"127.0.0.1", false, false, ""},
      {"127.0.0.1:65536", false, false, ""},
      {"127.0.0.1:8o", false, false, ""},
      {"::1:8080", false, false, ""},
  };
  for (const auto& c : cases) {
    const auto address = parse_listen_address(c.text);
    // ASSERT rather than EXPECT, which ends the test at the first row whose validity is wrong.
    ASSERT_EQ(address.has_value(), c.valid) << c.text;
    if (!address) continue;
    EXPECT_EQ(address->loopback, c.loopback) << c.text;
    // The port comes from the argument and not from the text, as it must when port 0 lets the
    // system choose; hence 80 in each row.
    EXPECT_EQ(address->authority(80), c.authority) << c.text;
  }
}

TEST(ServeOptions, WhatIsRefusedBeforeAnythingListens) {
  const auto with = [](std::string listen, bool tls) {
    ServeOptions o;
    o.listen = std::move(listen);
    if (tls) o.tls_cert = "cert.pem", o.tls_key = "key.pem";
    return o;
  };
  // Both of these keep the default loopback address, so the address checks pass and the fault
  // under test is the one reported.
  ServeOptions key_alone;
  key_alone.tls_key = "key.pem";
  ServeOptions bad_origin;
  bad_origin.origins = {"mail.example.org"};
  const struct {
    const char* name;
    ServeOptions options;
    bool shared;
    // Only a fragment is compared, so the wording around it may change. The unshared network case
    // has TLS set, because otherwise the missing certificate would be reported first.
    const char* problem;  // a piece of the reason; null: served
  } cases[] = {
      {"loopback", with("127.0.0.1:0", false), false, nullptr},
      {"the network with TLS, shared", with("0.0.0.0:443", true), true, nullptr},
      {"the network without TLS", with("0.0.0.0:8080", false), true, "needs --tls-cert"},
      {"the network, a folder not shared", with("0.0.0.0:443", true), false, "loopback"},
      {"a key without its certificate", key_alone, false, "together"},
      {"a name to listen on", with("localhost:8080", false), false, "numeric"},
      {"an origin that is no URL", bad_origin, false, "http://"},
  };
  for (const auto& c : cases) {
    const std::string problem = serve_options_problem(c.options, c.shared);
    // A null fragment means that the options must be accepted, which is an empty string.
    if (c.problem)
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    else
      EXPECT_EQ(problem, "") << c.name;
  }
}

TEST(ServeOptions, TheServerReadsBackWhatZjmailHandsIt) {
  // Every field is given a value other than its default, so an option missing from either side
  // shows up as a default in `read`.
  ServeOptions given;
  given.listen = "[::1]:0";
  given.tls_cert = "c.pem", given.tls_key = "k.pem";
  given.origins = {"https://a.example", "https://b.example"};
  given.trusted_proxies = {"127.0.0.1"};
  // 0.25 survives the six decimals of to_string unchanged.
  given.max_sessions = 5, given.idle_minutes = 0.25, given.attempts_per_minute = 7;
  given.key_message_max = 100, given.keys_waiting_max = 200;
  given.program = "/usr/bin/zjmail";
  // These values begin with dashes and contain a second "=", so they show that such arguments
  // arrive whole and are not parsed as the server's own.
  given.program_args = {"--backend=web", "--data-dir=/srv/mail"};
  CLI::App app;
  ServeOptions read;
  add_server_options(app, read);
  std::vector<std::string> args = server_arguments(given);
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  app.parse(args);
  EXPECT_EQ(read.listen, given.listen);
  EXPECT_EQ(read.tls_cert, given.tls_cert);
  EXPECT_EQ(read.tls_key, given.tls_key);
  EXPECT_EQ(read.origins, given.origins);
  EXPECT_EQ(read.trusted_proxies, given.trusted_proxies);
  EXPECT_EQ(read.max_sessions, 5);
  EXPECT_DOUBLE_EQ(read.idle_minutes, 0.25);
  EXPECT_EQ(read.attempts_per_minute, 7);
  EXPECT_EQ(read.key_message_max, 100u);
  EXPECT_EQ(read.keys_waiting_max, 200u);
  EXPECT_EQ(read.program, given.program);
  EXPECT_EQ(read.program_args, given.program_args);
}

}  // namespace
}  // namespace web
