#include "screen/window/layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace screen {

void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << r.width << "x" << r.height << " at (" << r.x << ", " << r.y << ")";
}

namespace {

TEST(WindowLayout, WholeScaleToFit) {
  struct Case {
    int width, height, scale;
  } cases[] = {
      {640, 480, 1},   {1279, 959, 1},  {1280, 960, 2},  {1280, 1024, 2},
      {1920, 1080, 2}, {1920, 1440, 3}, {2560, 1440, 3}, {3840, 2160, 4},
      {3000, 960, 2},  {300, 200, 1},   {0, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_scale_to_fit(c.width, c.height), c.scale) << c.width << "x" << c.height;
  }
}

TEST(WindowLayout, PictureIsCentredAtAWholeScale) {
  struct Case {
    int width, height;
    PixelRect placed;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},         // exact fit, no letterbox
      {1280, 960, {0, 0, 1280, 960}},       // exact fit at 2
      {1000, 700, {180, 110, 640, 480}},    // not a multiple: bars on all sides
      {1280, 1024, {0, 32, 1280, 960}},     // bars above and below only
      {2560, 1600, {320, 80, 1920, 1440}},  // HiDPI output of a 1280x800 window
      {1281, 961, {0, 0, 1280, 960}},       // odd margin rounds towards the top left
      {600, 400, {-20, -40, 640, 480}},     // too small: the middle shows
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picture_placement(c.width, c.height), c.placed) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace screen
