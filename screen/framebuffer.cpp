/*
 * Draws lines, outlines and filled boxes into the pixel array and scrolls it, keeping every write
 * inside the buffer.
 */
#include "screen/framebuffer.h"

#include <algorithm>

namespace screen {

void Framebuffer::line(int x1, int y1, int x2, int y2, Colour c) {
  for_each_line_pixel(x1, y1, x2, y2, [&](int x, int y) { put_pixel(x, y, c); });
}

void Framebuffer::rectangle(int left, int top, int right, int bottom, Colour c) {
  line(left, top, right, top, c);
  line(right, top, right, bottom, c);
  line(right, bottom, left, bottom, c);
  line(left, bottom, left, top, c);
}

void Framebuffer::bar(int left, int top, int right, int bottom, Colour c) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Clipping comes after the swaps; a box wholly off screen ends with its low edge past its high
  // one, such as 700 to 639, and the loops do nothing.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kWidth - 1);
  bottom = std::min(bottom, kHeight - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) pixels_[y * kWidth + x] = c;
}

void Framebuffer::scroll_up(int rows) {
  // Keeps the iterators below within the buffer; 480 rows or more leave it all black.
  rows = std::clamp(rows, 0, kHeight);
  const auto kept = pixels_.begin() + rows * kWidth;
  std::copy(kept, pixels_.end(), pixels_.begin());
  std::fill(pixels_.end() - rows * kWidth, pixels_.end(), kBlack);
}

}  // namespace screen
