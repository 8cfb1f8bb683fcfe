#pragma once

namespace screen {

// The double white frame that heads most screens, with `title` in font 7 size 4 at (x, 30).
void title_box(const char* title, int colour, int x);

}  // namespace screen
