#pragma once
// The address `zjmail serve` listens on, as written on its command line: "ADDR:PORT", an IPv6
// address in brackets ("[::1]:8080").

#include <optional>
#include <string>
#include <string_view>

namespace web {

struct ListenAddress {
  std::string host;  // without brackets
  int port = 0;
  bool v6 = false;
  bool loopback = false;
  // "host:port" as a URL's authority takes it, brackets and all.
  std::string authority(int actual_port) const;
};

// Nothing for text that is not a numeric address and a port of 0 to 65535.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

}  // namespace web
