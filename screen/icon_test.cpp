#include "screen/icon.h"

#include <gtest/gtest.h>

#include "testing/icon_drawing.h"

namespace screen {
namespace {

using testing_support::drawing;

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

// The L on a 16-pixel badge: its strokes one pixel, on blue, with the corners clear.
TEST(BadgeIcon, PutsTheInkOnARoundedGroundClearAround) {
  EXPECT_EQ(drawing(badge_icon(thin_l(100), 0, 480, 16, kBlue, kWhite)),
            "   1111111111   \n"
            " 11111111111111 \n"
            " 1111f111111111 \n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            "11111f1111111111\n"
            " 1111ffffff1111 \n"
            " 11111111111111 \n"
            "   1111111111   \n");
}

}  // namespace
}  // namespace screen
