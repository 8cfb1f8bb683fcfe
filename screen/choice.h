#pragma once

#include <optional>

namespace screen {

// A whole number read from cin, as the menus take their choice. An answer that is not a
// number, or that does not fit 16 bits, is no choice: cin's error state is cleared and the
// rest of that line is discarded. Whatever follows a number stays for the next read.
std::optional<int> read_choice();

}  // namespace screen
