#pragma once
// When a delay ends. A delay that follows another (the steps of an animation) counts from the
// moment the one before was to end, not from when the program came back to it, as long as that
// is less than the delay ago: the steps keep their pace whatever drawing each one took and
// however late the last wake-up was. After a wait for a key, or a step that took longer than a
// delay, the delay counts from now.

#include <chrono>
#include <optional>

namespace screen {

class Pace {
 public:
  using Clock = std::chrono::steady_clock;

  Clock::time_point end_of(Clock::duration wait, Clock::time_point now = Clock::now()) {
    const bool follows = last_end_ && now - *last_end_ < wait;
    const Clock::time_point end = (follows ? *last_end_ : now) + wait;
    last_end_ = end;
    return end;
  }

  // A wait for a key came between: the next delay counts from its own start.
  void restart() { last_end_.reset(); }

 private:
  std::optional<Clock::time_point> last_end_;
};

}  // namespace screen
