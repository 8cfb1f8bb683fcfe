#pragma once
// A square picture cut from the screen, for the window's and the desktop's icon.

#include <cstdint>
#include <vector>

#include "screen/framebuffer.h"

namespace screen {

struct Icon {
  int size = 0;                      // width and height in pixels
  std::vector<std::uint8_t> pixels;  // palette indices, row by row
  Colour at(int x, int y) const { return pixels[y * size + x]; }
};

// The smallest square around every pixel of `picture` that is not black within the rows
// [top, bottom), with a margin of an eighth of its side, scaled to `size`. Each icon pixel
// stands for a block of the square and takes the colour of its block's first inked pixel, so
// strokes thinner than a block survive and no colour is blended. Black when nothing is inked.
Icon cut_icon(const Framebuffer& picture, int top, int bottom, int size);

}  // namespace screen
