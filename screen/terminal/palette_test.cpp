/*
 * Checks the colour numbers and the bold flag on both sides of the 16-colour limit, for
 * foregrounds and backgrounds.
 */
#include "screen/terminal/palette.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

TEST(TerminalPalette, SixteenColoursEachTheirOwn) {
  struct Case {
    Colour colour;
    short number;
  } cases[] = {
      {kBlack, 0},      {kBlue, 4},    {kGreen, 2},     {kCyan, 6},     {kRed, 1},
      {kMagenta, 5},    {kBrown, 3},   {kLightGrey, 7}, {kDarkGrey, 8}, {kLightBlue, 12},
      {kLightCyan, 14}, {kYellow, 11}, {kWhite, 15},
  };
  for (const Case& c : cases) {
    for (Layer layer : {Layer::kForeground, Layer::kBackground}) {
      // Every count from 16 up takes the same path, so 256 still gives the 16-colour numbers:
      // light blue is blue's 4 plus 8, which is 12, without bold.
      const TerminalColour t = terminal_colour(c.colour, 256, layer);
      EXPECT_EQ(t.number, c.number) << "colour " << int(c.colour);
      EXPECT_FALSE(t.bold) << "colour " << int(c.colour);
    }
  }
}

TEST(TerminalPalette, EightColoursShowBrightForegroundsBold) {
  EXPECT_EQ(terminal_colour(kWhite, 8, Layer::kForeground).number, 7);
  EXPECT_TRUE(terminal_colour(kWhite, 8, Layer::kForeground).bold);
  EXPECT_TRUE(terminal_colour(kDarkGrey, 8, Layer::kForeground).bold);
  EXPECT_EQ(terminal_colour(kDarkGrey, 8, Layer::kForeground).number, 0);
  // Light grey has the same number 7 as white here, so only the missing bold tells them apart.
  EXPECT_FALSE(terminal_colour(kLightGrey, 8, Layer::kForeground).bold);
  // A white bar is the brightest background there is: light grey.
  EXPECT_EQ(terminal_colour(kWhite, 8, Layer::kBackground).number, 7);
  EXPECT_FALSE(terminal_colour(kWhite, 8, Layer::kBackground).bold);
}

}  // namespace
}  // namespace screen
