#pragma once
// The window's icon, for the desktop's task bar and window list.

#include "screen/icon.h"

struct SDL_Window;

namespace screen {

// Gives the window the icon in the screen's palette; an empty icon leaves the desktop's own.
void set_window_icon(SDL_Window* window, const Icon& icon);

}  // namespace screen
