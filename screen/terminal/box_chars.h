#pragma once
// The box-drawing character for the lines that meet in one cell.

#include <cstdint>

namespace screen {

// The sides of a cell a line leaves by.
enum Side : std::uint8_t { kNorth = 1, kSouth = 2, kEast = 4, kWest = 8 };

enum class Weight : std::uint8_t { kNone, kSingle, kDouble };

// `sides` is a set of Side. A line that lies in the cell without leaving it counts as crossing
// it, so a weight without sides on its axis still shows.
char32_t box_char(std::uint8_t sides, Weight horizontal, Weight vertical);

}  // namespace screen
