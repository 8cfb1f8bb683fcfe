#pragma once
// Who may talk to the server: the page's own URLs (a page of another origin, or a name rebound
// to this address, is refused), and which peer's word on the client's address is believed.

#include <string>
#include <string_view>
#include <vector>

namespace web {

class Origins {
 public:
  // URLs such as "https://mail.example.org" or "http://127.0.0.1:8080/"; scheme and host are
  // compared without regard to case, a trailing slash is dropped.
  explicit Origins(const std::vector<std::string>& urls);

  // The origin whose host (and port) a request's Host header names, or null.
  const std::string* for_host(std::string_view host) const;
  // Whether a WebSocket upgrade's Origin header is one of them.
  bool allows(std::string_view origin) const;
  const std::vector<std::string>& urls() const { return urls_; }

 private:
  std::vector<std::string> urls_;
  std::vector<std::string> authorities_;  // the host:port of each, in the same order
};

bool trusted_proxy(std::string_view peer, const std::vector<std::string>& trusted_proxies);

// The client's address: `peer`, unless `peer` is a trusted proxy, then the rightmost address of
// X-Forwarded-For that is not one (each proxy appends the address it was reached from).
std::string client_address(std::string_view peer, std::string_view forwarded_for,
                           const std::vector<std::string>& trusted_proxies);

}  // namespace web
