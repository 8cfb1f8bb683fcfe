#pragma once
// Keys as the terminal reads them, turned into the system's key codes.

#include <optional>

#include "screen/terminal/curses_io.h"

namespace screen {

// The code page 437 code of a key: Enter 13, Backspace 8, Tab 9, Escape 27, and 0 for a key that
// types no character (arrows, function keys, Home, End, Insert, Delete, Page keys); nothing for
// input that is no key press of the system (a resize, characters outside code page 437).
std::optional<int> key_code(const cursesw::Input& input);

}  // namespace screen
