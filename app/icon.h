#pragma once
// The program's icon, for the window and the desktop: the "ZJ" of the banner, white on blue.

#include <filesystem>
#include <vector>

#include "screen/icon.h"

namespace app {

// Draws the banner as the message screens do, on a device of its own that shows nothing, and
// cuts the "ZJ" out of it onto a badge `size` pixels square (screen::badge_icon). Fonts are sought in `font_dirs` as in a run.
// Call it while no device is installed.
screen::Icon banner_icon(int size, std::vector<std::filesystem::path> font_dirs);

}  // namespace app
