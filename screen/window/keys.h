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

// The code of a key press that types no text: Enter (either) 13, Backspace 8, Tab 9, Escape 27,
// Ctrl with a letter its control code (1 to 26), and 0 for the keys without a character: arrows,
// function keys, Home, End, Insert, Delete, Page Up and Down. Nothing for any other key
// (printable keys arrive as text instead, modifiers are no key presses) nor for F11, which is
// the window's own: full screen.
std::optional<std::uint8_t> key_press_code(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace screen
