/*
 * Checks box_char against a table of sides and weights: corners, tees, crossings and straight runs
 * in single, double and mixed weights. The last five cases have a weight with a missing side,
 * which box_char widens before it looks up the character.
 */
#include "screen/terminal/box_chars.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

constexpr auto kOne = Weight::kSingle, kTwo = Weight::kDouble, kNo = Weight::kNone;

TEST(BoxChars, EachJoinInEachWeight) {
  struct Case {
    std::uint8_t sides;
    Weight across, updown;
    char32_t ch;
  } cases[] = {
      {kEast | kWest, kOne, kNo, U'─'},
      {kEast | kWest, kTwo, kNo, U'═'},
      {kNorth | kSouth, kNo, kOne, U'│'},
      {kNorth | kSouth, kNo, kTwo, U'║'},
      {kSouth | kEast, kOne, kOne, U'┌'},
      {kSouth | kEast, kTwo, kTwo, U'╔'},
      {kSouth | kWest, kTwo, kOne, U'╕'},
      {kNorth | kEast, kOne, kTwo, U'╙'},
      {kNorth | kWest, kTwo, kTwo, U'╝'},
      {kNorth | kSouth | kEast, kTwo, kOne, U'╞'},
      {kNorth | kSouth | kWest, kOne, kTwo, U'╢'},
      {kSouth | kEast | kWest, kTwo, kOne, U'╤'},
      {kNorth | kEast | kWest, kOne, kTwo, U'╨'},
      {kNorth | kSouth | kEast | kWest, kTwo, kTwo, U'╬'},
      {kNorth | kSouth | kEast | kWest, kOne, kTwo, U'╫'},
      // Lines that end in the cell, or lie in it without leaving it, run straight through.
      {kEast, kOne, kNo, U'─'},
      {kNorth, kNo, kTwo, U'║'},
      {0, kOne, kNo, U'─'},
      {0, kOne, kOne, U'┼'},
      {kEast | kWest, kOne, kOne, U'┼'},
  };
  // South with West is 2 + 8 = 10, and a double horizontal over a single vertical is variant 1, so
  // the lookup lands on ╕. Sides 0 with both weights widen to 15, the full crossing.
  for (const Case& c : cases)
    EXPECT_EQ(box_char(c.sides, c.across, c.updown), c.ch)
        << "sides " << int(c.sides) << " expected U+" << std::hex << int(c.ch);
}

}  // namespace
}  // namespace screen
