#include "screen/terminal/palette.h"

#include <array>

namespace screen {
namespace {

// The terminal's number for each of our eight base colours (its yellow is our brown, its white
// our light grey).
constexpr std::array<short, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalColour terminal_colour(Colour c, int colours, Layer layer) {
  const short base = kAnsi[c & 7];
  const bool bright = c >= 8;
  if (!bright) return {base, false};
  if (colours >= 16) return {static_cast<short>(base + 8), false};
  return {base, layer == Layer::kForeground};
}

}  // namespace screen
