#pragma once
// The local date and time, as the mail records are stamped with it. Tests fix it.

#include <ctime>
#include <functional>

namespace base {

// The system clock's local time, unless a ClockOverride is in force.
std::tm local_now();

// Makes local_now() answer `now` for as long as it lives, then puts the previous clock back.
class ClockOverride {
 public:
  explicit ClockOverride(std::function<std::tm()> now);
  ~ClockOverride();
  ClockOverride(const ClockOverride&) = delete;
  ClockOverride& operator=(const ClockOverride&) = delete;

 private:
  std::function<std::tm()> previous_;
};

}  // namespace base
