#include "web/attempts.h"

namespace web {
namespace {

constexpr auto kMinute = std::chrono::minutes(1);
// Past this many addresses the ones whose minute is over are let go, so that a stream of new
// addresses cannot grow the table without end.
constexpr std::size_t kAddressesKept = 4096;

}  // namespace

bool AttemptLimit::allow(const std::string& client, Clock::time_point now) {
  if (windows_.size() >= kAddressesKept) forget_old(now);
  Window& window = windows_[client];
  if (window.count == 0 || now - window.start >= kMinute) window = {now, 0};
  return ++window.count <= per_minute_;
}

void AttemptLimit::forget_old(Clock::time_point now) {
  std::erase_if(windows_, [&](const auto& entry) { return now - entry.second.start >= kMinute; });
}

}  // namespace web
