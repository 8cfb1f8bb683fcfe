#include "app/icon.h"

#include <gtest/gtest.h>

#include "testing/icon_drawing.h"

namespace app {
namespace {

using namespace screen;
using testing_support::drawing;

// The icon is the banner's "ZJ" in white on a blue badge whose rounded corners are clear, in
// the smallest size and a larger one: the white stays inside the badge's margin and is enough
// to be seen (both letters, across the middle rows).
TEST(BannerIcon, IsTheBannersZjInWhiteOnABlueBadge) {
  for (const int size : {16, 32}) {
    const Icon icon = banner_icon(size, {"/usr/share/hershey-fonts"});
    ASSERT_EQ(icon.size, size);
    EXPECT_EQ(icon.at(0, 0), kClear) << size << "\n" << drawing(icon);
    EXPECT_EQ(icon.at(size - 1, size - 1), kClear) << size;
    EXPECT_EQ(icon.at(size / 2, 0), kBlue) << size;
    int white = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const Colour c = icon.at(x, y);
        ASSERT_TRUE(c == kClear || c == kBlue || c == kWhite) << x << "," << y << "\n" << drawing(icon);
        if (c != kWhite) continue;
        ++white;
        EXPECT_TRUE(x >= 1 && x < size - 1 && y >= 1 && y < size - 1) << x << "," << y;
      }
    EXPECT_GT(white, size * 2) << drawing(icon);
  }
}

}  // namespace
}  // namespace app
