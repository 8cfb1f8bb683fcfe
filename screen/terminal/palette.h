#pragma once
// The 16 colours on terminals of 16 or 8 colours.

#include "screen/palette.h"

namespace screen {

enum class Layer { kForeground, kBackground };

struct TerminalColour {
  short number;  // a curses colour, in the ANSI order (COLOR_BLACK, COLOR_RED, ...)
  bool bold;     // stands in for a bright foreground on a terminal of 8 colours
};

// With 16 colours or more each colour is its own; with fewer a bright foreground is its base
// colour in bold and a bright background is its base colour.
TerminalColour terminal_colour(Colour c, int colours, Layer layer);

}  // namespace screen
