#include "fuzz/fuzz_support.h"

#include <gtest/gtest.h>

#include "screen/graphics.h"

namespace fuzzing {
namespace {

// A run of the harness costs what a headless run of the program costs: a timeout of the fuzzers
// then means a hang, not a long input drawn pixel by pixel.
TEST(FuzzSupport, ScreensRunOnADeviceThatSkipsThePixelsAsAHeadlessRunDoes) {
  const std::uint8_t three_bytes[] = {0xFF, '\r', 6};
  EXPECT_EQ(expand_keys(three_bytes), std::string(1'000'000, '\r'));
  bool skipped = false;
  std::string taken;
  run_with_keys("ab", [&] {
    skipped = !screen::device().draws_pixels();
    screen::initgraph();
    for (;;) taken += static_cast<char>(screen::getch());
  });
  EXPECT_TRUE(skipped);
  EXPECT_EQ(taken, "ab");
}

}  // namespace
}  // namespace fuzzing
