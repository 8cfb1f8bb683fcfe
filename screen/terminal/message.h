#pragma once
// The notice shown while the terminal is too small for the screen.

#include <string>
#include <vector>

namespace screen {

std::string too_small_message(int columns, int rows);

// `text` broken at blanks into lines of at most `width` characters (a longer word is cut).
std::vector<std::string> wrap_words(const std::string& text, int width);

}  // namespace screen
