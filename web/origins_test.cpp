#include "web/origins.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(Origins, HostsAndOriginsOfThePageAlone) {
  const Origins origins({"http://127.0.0.1:8080/", "HTTPS://Mail.Example.org"});
  const struct {
    const char* host;
    const char* origin;  // what a request with that Host is answered as; null: refused
  } hosts[] = {
      {"127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"mail.example.org", "https://mail.example.org"},
      {"MAIL.example.org ", "https://mail.example.org"},
      {"127.0.0.1", nullptr},  // another port
      {"127.0.0.1:8081", nullptr},
      {"evil.example:8080", nullptr},     // a name rebound to this address
      {"mail.example.org:443", nullptr},  // not as the browser writes it
      {"", nullptr},
  };
  for (const auto& h : hosts) {
    const std::string* found = origins.for_host(h.host);
    if (h.origin)
      EXPECT_TRUE(found && *found == h.origin) << h.host;
    else
      EXPECT_EQ(found, nullptr) << h.host;
  }
  EXPECT_TRUE(origins.allows("http://127.0.0.1:8080"));
  EXPECT_TRUE(origins.allows("https://mail.example.org"));
  for (const char* other : {"http://evil.example", "https://127.0.0.1:8080", "null", "",
                            "http://127.0.0.1:8080.evil.example"})
    EXPECT_FALSE(origins.allows(other)) << other;
}

TEST(Origins, ForwardedForOnlyFromATrustedProxy) {
  const std::vector<std::string> proxies = {"127.0.0.1", "10.0.0.2"};
  const struct {
    const char* peer;
    const char* forwarded_for;
    const char* client;
  } cases[] = {
      {"192.0.2.7", "198.51.100.1", "192.0.2.7"},  // a client cannot name another
      {"127.0.0.1", "198.51.100.1", "198.51.100.1"},
      {"127.0.0.1", "203.0.113.9, 198.51.100.1", "198.51.100.1"},  // the rightmost: the proxy's
      {"127.0.0.1", "198.51.100.1, 10.0.0.2", "198.51.100.1"},     // past a second proxy
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", " , ", "127.0.0.1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(client_address(c.peer, c.forwarded_for, proxies), c.client)
        << c.peer << " forwarding " << c.forwarded_for;
}

}  // namespace
}  // namespace web
