/*
 * Reads a menu number through a 16-bit variable, so that 40000 fails like a word does and goes
 * with its line.
 */
#include "screen/choice.h"

#include <cstdint>
#include <istream>
#include <limits>

#include "screen/graphics.h"

namespace screen {

std::optional<int> read_choice() {
  std::int16_t choice = 0;
  if (screen::cin >> choice) return choice;
  // Comes before ignore, which discards nothing while the error state is set.
  screen::cin.clear();
  screen::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return std::nullopt;
}

}  // namespace screen
