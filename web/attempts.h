#pragma once
// Requests per client address per minute: a client past the limit is refused until its minute
// is over, so one address cannot keep the server busy starting programs.

#include <chrono>
#include <string>
#include <unordered_map>

namespace web {

class AttemptLimit {
 public:
  using Clock = std::chrono::steady_clock;
  explicit AttemptLimit(int per_minute) : per_minute_(per_minute) {}

  // Counts an attempt of `client` at `now`; false when it is one too many.
  bool allow(const std::string& client, Clock::time_point now);

 private:
  struct Window {
    Clock::time_point start;
    int count = 0;
  };
  void forget_old(Clock::time_point now);

  int per_minute_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace web
