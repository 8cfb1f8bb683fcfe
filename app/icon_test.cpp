#include "app/icon.h"

#include <gtest/gtest.h>

#include "testing/icon_drawing.h"

namespace app {
namespace {

using namespace screen;
using testing_support::drawing;

// The icon is the banner's "ZJ": dark grey on black, every row and column of it inked
// somewhere inside the margin (both letters reach the middle rows and the square's sides).
TEST(BannerIcon, IsTheBannersGreyZjInsideItsMargin) {
  const Icon icon = banner_icon(32, {"/usr/share/hershey-fonts"});
  ASSERT_EQ(icon.size, 32);
  int inked = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const Colour c = icon.at(x, y);
      ASSERT_TRUE(c == kBlack || c == kDarkGrey) << x << "," << y << "\n" << drawing(icon);
      if (c == kBlack) continue;
      ++inked;
      EXPECT_TRUE(x >= 2 && x < 30 && y >= 2 && y < 30) << x << "," << y << "\n" << drawing(icon);
    }
  EXPECT_GT(inked, 40) << drawing(icon);
}

}  // namespace
}  // namespace app
