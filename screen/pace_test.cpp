#include "screen/pace.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

using std::chrono::milliseconds;
using Time = Pace::Clock::time_point;

Time at(int ms) { return Time(milliseconds(ms)); }

// Steps of 10 ms: drawing a step, or waking late, takes nothing from the pace; a step longer
// than a delay, or a key wait between, starts the count again from the delay's own start.
TEST(Pace, ADelayAfterAnotherCountsFromWhereThatOneWasToEnd) {
  Pace pace;
  const milliseconds step(10);
  EXPECT_EQ(pace.end_of(step, at(1000)), at(1010)) << "the first counts from now";
  EXPECT_EQ(pace.end_of(step, at(1013)), at(1020)) << "3 ms of drawing (or a late wake-up)";
  EXPECT_EQ(pace.end_of(step, at(1020)), at(1030)) << "on time";
  EXPECT_EQ(pace.end_of(step, at(1045)), at(1055)) << "a step longer than a delay: no hurry";
  pace.restart();
  EXPECT_EQ(pace.end_of(step, at(1058)), at(1068)) << "after a key wait";
  EXPECT_EQ(pace.end_of(milliseconds(0), at(1070)), at(1070)) << "no delay";
}

}  // namespace
}  // namespace screen
