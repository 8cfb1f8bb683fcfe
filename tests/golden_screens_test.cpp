// The screens pinned pixel for pixel: a whole session with a fixed clock and fixed keys, each
// screen compared with its golden image in tests/golden/ as it stands when it waits for a key.
// ZJMAIL_REGENERATE_GOLDEN=1 (make golden) writes them afresh instead.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/png_image.h"
#include "testing/golden_images.h"
#include "testing/golden_session.h"
#include "testing/pinned_run.h"
#include "testing/record_bytes.h"
#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

GoldenImages golden() {
  return {ZJMAIL_SOURCE_DIR "/tests/golden", ZJMAIL_BUILD_DIR "/golden-mismatch"};
}

void expect_as_pinned(const PinnedRun& run, const std::vector<std::string>& names) {
  std::vector<std::string> pinned;
  for (const PinnedScreen& s : run.screens) pinned.push_back(s.name);
  ASSERT_EQ(pinned, names) << "the session did not reach every screen";
  for (const PinnedScreen& s : run.screens) {
    const GoldenResult result = golden().check(s.name, s.picture);
    EXPECT_TRUE(result.matches) << result.message;
  }
}

TEST(GoldenScreens, EveryScreenOfASessionIsAsPinned) {
  files::ScratchDir dir;
  const PinnedRun run = run_pinned(kGoldenSession, golden_clock());
  ASSERT_EQ(run.status, 1);
  expect_as_pinned(run, golden_session_screens());
}

TEST(GoldenScreens, TheUserListOfThirtyAccountsHasScrolledItsTitleBoxOffWithTheRows) {
  files::ScratchDir dir;
  files::put_file("zjmail.txt", thirty_accounts());
  const PinnedRun run = run_pinned(kThirtyAccountsSession, golden_clock());
  ASSERT_EQ(run.status, 1);
  expect_as_pinned(run, {"splash", "start-menu", "about", "user-list-30"});
  // The title box is white and its title light cyan; console text is light grey.
  const screen::Framebuffer& list = run.screens.back().picture;
  int drawn = 0;
  for (int y = 0; y < screen::Framebuffer::kHeight; ++y)
    for (int x = 0; x < screen::Framebuffer::kWidth; ++x)
      drawn += list.at(x, y) == screen::kWhite || list.at(x, y) == screen::kLightCyan;
  EXPECT_EQ(drawn, 0) << "something of the title box is still on the screen";
}

// Each screen drawn again from the run's trace is the same picture; with one drawing call moved
// by one pixel (the last one since the graphics were cleared) it no longer matches its golden
// image, and the mismatch leaves the two pictures to look at.
TEST(GoldenScreens, ADrawingCallMovedByOnePixelIsCaught) {
  files::ScratchDir dir;
  const PinnedRun run = run_pinned(kGoldenSession, golden_clock());
  ASSERT_EQ(run.status, 1);
  const fs::path mismatches = dir.path() / "mismatches";
  const GoldenImages images(ZJMAIL_SOURCE_DIR "/tests/golden", mismatches);
  int perturbed = 0;
  for (const PinnedScreen& s : run.screens) {
    if (s.name == "sign-in-wait-box") continue;  // a pause, not a key wait: no replay stops there
    ASSERT_EQ(replay_picture(run.trace, s.wait), s.picture) << s.name << " replays differently";
    const int call = last_drawing_call(run.trace, s.wait);
    if (call < 0) continue;  // the screen draws nothing but console text
    int seen = 0;
    const screen::Framebuffer changed = replay_picture(run.trace, s.wait, [&](Json& r) {
      if (seen++ != call) return;
      for (const char* x : {"x1", "left", "x"})
        if (r.contains(x)) r[x] = r[x].get<int>() + 1;
    });
    const GoldenResult result = images.compare(s.name, changed);
    EXPECT_FALSE(result.matches) << s.name;
    EXPECT_NE(result.message.find((mismatches / (s.name + ".actual.png")).string()),
              std::string::npos)
        << result.message;
    const auto diff = screen::read_png((mismatches / (s.name + ".diff.png")).string());
    ASSERT_TRUE(diff) << s.name << ": no difference image";
    EXPECT_EQ(*diff, difference(*screen::read_png(images.golden_path(s.name).string()), changed));
    ++perturbed;
  }
  EXPECT_GE(perturbed, 10);
}

TEST(GoldenScreens, TheDifferenceMarksExactlyThePixelsThatDiffer) {
  screen::Framebuffer expected, actual;
  expected.bar(10, 10, 19, 19, screen::kGreen);
  actual = expected;
  actual.put_pixel(12, 15, screen::kWhite);
  actual.put_pixel(600, 400, screen::kBlue);
  const screen::Framebuffer diff = difference(expected, actual);
  int red = 0, grey = 0;
  for (int y = 0; y < screen::Framebuffer::kHeight; ++y) {
    for (int x = 0; x < screen::Framebuffer::kWidth; ++x) {
      red += diff.at(x, y) == screen::kLightRed;
      grey += diff.at(x, y) == screen::kDarkGrey;
    }
  }
  EXPECT_EQ(red, 2);
  EXPECT_EQ(grey, 100 - 1);
  EXPECT_EQ(diff.at(12, 15), screen::kLightRed);
  EXPECT_EQ(diff.at(600, 400), screen::kLightRed);
}

}  // namespace
