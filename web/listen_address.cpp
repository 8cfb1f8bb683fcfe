/*
 * Splits "ADDR:PORT" into host and port, accepts only numeric addresses, and notes whether the
 * address is loopback, which serve_options_problem relies on. Nothing is looked up by name, so a
 * host name is refused.
 */
#include "web/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>

namespace web {

std::string ListenAddress::authority(int actual_port) const {
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(actual_port);
}

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8080"
  // gives "[::1]" and "8080".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  ListenAddress address;
  std::string_view host = text.substr(0, colon), port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    address.v6 = true;
  }
  address.host = std::string(host);
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  // from_chars stops at the first character that is no digit, so "8o" parses as 8 and only the end
  // check refuses it.
  if (port.empty() || error != std::errc() || end != port.data() + port.size() ||
      address.port < 0 || address.port > 65535)
    return std::nullopt;
  if (address.v6) {
    in6_addr a6{};
    if (inet_pton(AF_INET6, address.host.c_str(), &a6) != 1) return std::nullopt;
    address.loopback = IN6_IS_ADDR_LOOPBACK(&a6);
  } else {
    in_addr a4{};
    if (inet_pton(AF_INET, address.host.c_str(), &a4) != 1) return std::nullopt;
    address.loopback = (ntohl(a4.s_addr) >> 24) == 127;
  }
  return address;
}

}  // namespace web
