/*
 * Gives the local time from a replaceable function, or from the system while it is empty.
 * Overrides swap that shared function and restore it, so nested ones must end in reverse order.
 */
#include "base/clock.h"

#include <utility>

namespace base {
namespace {

std::function<std::tm()>& current() {
  static std::function<std::tm()> clock;
  return clock;
}

std::tm system_now() {
  std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::tm local_now() { return current() ? current()() : system_now(); }

ClockOverride::ClockOverride(std::function<std::tm()> now)
    : previous_(std::exchange(current(), std::move(now))) {}

ClockOverride::~ClockOverride() { current() = std::move(previous_); }

}  // namespace base
