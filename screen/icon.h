#pragma once
// A square picture cut from the screen, for the window's and the desktop's icon.

#include <cstdint>
#include <vector>

#include "screen/framebuffer.h"

namespace screen {

// An icon pixel that shows what lies behind the icon.
constexpr std::uint8_t kClear = 16;

struct Icon {
  int size = 0;                      // width and height in pixels
  std::vector<std::uint8_t> pixels;  // palette indices or kClear, row by row
  Colour at(int x, int y) const { return pixels[y * size + x]; }
};

// The smallest square around every pixel of `picture` that is not black within the rows
// [top, bottom), with a margin of an eighth of its side, scaled to `size`. Each icon pixel
// stands for a block of the square and takes the colour of its block's first inked pixel, so
// strokes thinner than a block survive and no colour is blended. Black when nothing is inked.
Icon cut_icon(const Framebuffer& picture, int top, int bottom, int size);

// The ink of `picture` within [top, bottom), cut as cut_icon does, in `ink` with strokes
// thickened to a sixteenth of the side (white on a colour reads with one pixel at 16),
// on a square of `ground` with rounded corners; clear around it, so it sits on any panel.
Icon badge_icon(const Framebuffer& picture, int top, int bottom, int size, Colour ground,
                Colour ink);

}  // namespace screen
