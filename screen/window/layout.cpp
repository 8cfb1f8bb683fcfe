/*
 * Works out where the picture goes in an output: the whole factor first, then the margins from
 * what is left over.
 */
#include "screen/window/layout.h"

#include <algorithm>

#include "screen/framebuffer.h"

namespace screen {

int whole_scale_to_fit(int area_width, int area_height) {
  const int across = area_width / Framebuffer::kWidth;
  const int down = area_height / Framebuffer::kHeight;
  // An area smaller than the picture divides to 0, as 300 / 640 does, and the floor of 1 keeps the
  // picture from vanishing.
  return std::max(1, std::min(across, down));
}

PixelRect picture_placement(int output_width, int output_height) {
  const int scale = whole_scale_to_fit(output_width, output_height);
  const int width = Framebuffer::kWidth * scale;
  const int height = Framebuffer::kHeight * scale;
  // The margins turn negative when the output is too small: (600 - 640) / 2 = -20.
  return {(output_width - width) / 2, (output_height - height) / 2, width, height};
}

}  // namespace screen
