#include "screen/icon.h"

#include <gtest/gtest.h>

#include <string>

#include "app/icon.h"

namespace screen {
namespace {

// The icon as rows of characters: '.' black, else the colour's hexadecimal digit.
std::string drawing(const Icon& icon) {
  std::string rows;
  for (int y = 0; y < icon.size; ++y) {
    for (int x = 0; x < icon.size; ++x) rows += "0123456789abcdef"[icon.at(x, y)];
    rows += '\n';
  }
  for (char& c : rows) c = c == '0' ? '.' : c;
  return rows;
}

// An "L" of one-pixel lines, 80 pixels high and 40 wide: the square around it is 80 with a
// margin of 10 on each side, so each pixel of a 10-pixel icon stands for a block of 10.
Framebuffer thin_l(int top) {
  Framebuffer picture;
  picture.line(300, top, 300, top + 79, kYellow);
  picture.line(300, top + 79, 339, top + 79, kYellow);
  return picture;
}

TEST(CutIcon, ThinStrokesSurviveAScaleDownCentredWithAMargin) {
  EXPECT_EQ(drawing(cut_icon(thin_l(100), 0, 480, 10)),
            "..........\n"
            "...e......\n"
            "...e......\n"
            "...e......\n"
            "...e......\n"
            "...e......\n"
            "...e......\n"
            "...e......\n"
            "...eeee...\n"
            "..........\n");
}

TEST(CutIcon, OnlyTheGivenRowsCount) {
  Framebuffer picture = thin_l(100);
  picture.bar(0, 300, 639, 479, kRed);  // below the rows asked for
  EXPECT_EQ(cut_icon(picture, 0, 300, 10).pixels, cut_icon(thin_l(100), 0, 480, 10).pixels);
}

TEST(CutIcon, ScalesUpPixelByPixelAndStaysBlackWithoutInk) {
  Framebuffer picture;
  picture.bar(10, 10, 17, 17, kGreen);  // 8 by 8: the square is 10 with a margin of 1
  const Icon large = cut_icon(picture, 0, 480, 20);
  EXPECT_EQ(large.at(0, 0), kBlack);
  EXPECT_EQ(large.at(1, 1), kBlack);  // the margin, two icon pixels a screen pixel
  EXPECT_EQ(large.at(2, 2), kGreen);
  EXPECT_EQ(large.at(17, 17), kGreen);
  EXPECT_EQ(large.at(18, 18), kBlack);
  const Icon none = cut_icon(Framebuffer{}, 0, 480, 4);
  EXPECT_EQ(drawing(none), "....\n....\n....\n....\n");
}

// The icon is the banner's "ZJ": dark grey on black, every row and column of it inked
// somewhere inside the margin (both letters reach the middle rows and the square's sides).
TEST(BannerIcon, IsTheBannersGreyZjInsideItsMargin) {
  const Icon icon = app::banner_icon(32, {"/usr/share/hershey-fonts"});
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
}  // namespace screen
