#pragma once
// The keys the page sends: a message is UTF-8 text, one key a character. A character below
// U+0020 is a key code as it is (Enter 13, Backspace 8, Tab 9, Escape 27, Ctrl with a letter
// 1 to 26, 0 for a key without a character); any other is typed text, taken as its code page
// 437 byte, and left out when the code page lacks it.

#include <cstdint>
#include <string_view>
#include <vector>

namespace screen::web {

std::vector<std::uint8_t> decode_keys(std::string_view message);

}  // namespace screen::web
