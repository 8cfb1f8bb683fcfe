#include "screen/terminal/box_chars.h"

#include <array>

namespace screen {
namespace {

constexpr std::uint8_t kAcross = kEast | kWest;
constexpr std::uint8_t kUpDown = kNorth | kSouth;

// By sides, the character with [both single, horizontal double, vertical double, both double].
using Variants = std::array<char32_t, 4>;
constexpr std::array<Variants, 16> kBoxes = {{
    {0, 0, 0, 0},              // no side
    {0, 0, 0, 0},              // N alone: widened below
    {0, 0, 0, 0},              // S alone
    {U'│', U'│', U'║', U'║'},  // N S
    {0, 0, 0, 0},              // E alone
    {U'└', U'╘', U'╙', U'╚'},  // N E
    {U'┌', U'╒', U'╓', U'╔'},  // S E
    {U'├', U'╞', U'╟', U'╠'},  // N S E
    {0, 0, 0, 0},              // W alone
    {U'┘', U'╛', U'╜', U'╝'},  // N W
    {U'┐', U'╕', U'╖', U'╗'},  // S W
    {U'┤', U'╡', U'╢', U'╣'},  // N S W
    {U'─', U'═', U'─', U'═'},  // E W
    {U'┴', U'╧', U'╨', U'╩'},  // N E W
    {U'┬', U'╤', U'╥', U'╦'},  // S E W
    {U'┼', U'╪', U'╫', U'╬'},  // all four
}};

// A line that only ends in the cell, with nothing across it, is drawn straight through.
std::uint8_t widen(std::uint8_t sides, Weight horizontal, Weight vertical) {
  if (horizontal != Weight::kNone && !(sides & kAcross)) sides |= kAcross;
  if (vertical != Weight::kNone && !(sides & kUpDown)) sides |= kUpDown;
  if (!(sides & kUpDown) && (sides & kAcross)) sides |= kAcross;
  if (!(sides & kAcross) && (sides & kUpDown)) sides |= kUpDown;
  return sides;
}

}  // namespace

char32_t box_char(std::uint8_t sides, Weight horizontal, Weight vertical) {
  sides = widen(sides & (kAcross | kUpDown), horizontal, vertical);
  const int variant =
      (horizontal == Weight::kDouble ? 1 : 0) + (vertical == Weight::kDouble ? 2 : 0);
  return kBoxes[sides][variant];
}

}  // namespace screen
