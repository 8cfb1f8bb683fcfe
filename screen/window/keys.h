#pragma once
// Turns what the window reports about the keyboard into the program's key codes.

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace screen {

// The code page 437 bytes of typed UTF-8 text, in order. Characters the code page lacks,
// control characters and malformed bytes are left out.
std::vector<std::uint8_t> cp437_from_utf8(std::string_view text);

// The code of a key that types no text: Enter (either) 13, Backspace 8, Tab 9, Escape 27.
// Nothing for any other key; printable keys arrive as text instead.
std::optional<std::uint8_t> control_key_code(SDL_Keycode key);

}  // namespace screen
