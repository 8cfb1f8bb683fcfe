/*
 * Hands allow() made-up time points, so the edge of the minute is tested without waiting.
 */
#include "web/attempts.h"

#include <gtest/gtest.h>

namespace web {
namespace {

using std::chrono::seconds;

TEST(AttemptLimit, EachAddressHasItsOwnMinute) {
  AttemptLimit limit(3);
  const auto start = AttemptLimit::Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limit.allow("192.0.2.1", start + seconds(i))) << i;
  EXPECT_FALSE(limit.allow("192.0.2.1", start + seconds(30)));
  EXPECT_TRUE(limit.allow("192.0.2.2", start + seconds(30))) << "another address";
  // Refused attempts are counted but leave the window's start alone: it stays at second 0, so
  // second 59 is still refused and 60 - 0 opens a new window.
  EXPECT_FALSE(limit.allow("192.0.2.1", start + seconds(59)));
  EXPECT_TRUE(limit.allow("192.0.2.1", start + seconds(60))) << "a new minute";
}

TEST(AttemptLimit, ManyAddressesDoNotResetOneThatIsStillLimited) {
  AttemptLimit limit(1);
  const auto start = AttemptLimit::Clock::now();
  EXPECT_TRUE(limit.allow("192.0.2.1", start));
  // More addresses than the 4096 that start a clean-up; a window one second old must survive it.
  for (int i = 0; i < 5000; ++i) limit.allow("10.1." + std::to_string(i), start + seconds(1));
  EXPECT_FALSE(limit.allow("192.0.2.1", start + seconds(2)));
}

}  // namespace
}  // namespace web
