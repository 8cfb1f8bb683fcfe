/*
 * Compares what a request says about itself with the configured lists: its Host and Origin with
 * the page's URLs, and its peer with the trusted proxies. URLs are normalised once in the
 * constructor and each header value at lookup, so both sides are lower case when compared.
 */
#include "web/origins.h"

#include <algorithm>
#include <cctype>

namespace web {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool listed(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

Origins::Origins(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    std::string origin = lower(url);
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    const auto scheme_end = origin.find("://");
    authorities_.push_back(scheme_end == std::string::npos ? origin
                                                           : origin.substr(scheme_end + 3));
    urls_.push_back(std::move(origin));
  }
}

// The port is part of the comparison. If two URLs share an authority, the first one given wins.
// The pointer refers into urls_ and is valid only as long as that is unchanged.
const std::string* Origins::for_host(std::string_view host) const {
  const std::string wanted = lower(trim(host));
  for (std::size_t i = 0; i < urls_.size(); ++i)
    if (authorities_[i] == wanted) return &urls_[i];
  return nullptr;
}

bool Origins::allows(std::string_view origin) const { return listed(urls_, lower(trim(origin))); }

bool trusted_proxy(std::string_view peer, const std::vector<std::string>& trusted_proxies) {
  return listed(trusted_proxies, peer);
}

// Proxies append at the right, so the list is read from there up to the first hop that is not
// trusted. With P and Q trusted, peer P and "X, C, Q" give C; X is never looked at.
std::string client_address(std::string_view peer, std::string_view forwarded_for,
                           const std::vector<std::string>& trusted_proxies) {
  std::string client(peer);
  // The header counts only when a trusted proxy sent it.
  if (!listed(trusted_proxies, peer)) return client;
  while (!forwarded_for.empty()) {
    const auto comma = forwarded_for.rfind(',');
    const std::string_view hop =
        trim(comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
    forwarded_for =
        comma == std::string_view::npos ? std::string_view() : forwarded_for.substr(0, comma);
    if (hop.empty()) continue;
    client = std::string(hop);
    // If every hop is trusted, the loop runs out and the leftmost one remains.
    if (!listed(trusted_proxies, hop)) break;
  }
  return client;
}

}  // namespace web
