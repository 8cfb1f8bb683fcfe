#include "screen/framebuffer.h"

#include <algorithm>
#include <cstdlib>

namespace screen {

void Framebuffer::line(int x1, int y1, int x2, int y2, Colour c) {
  // Bresenham, stepping along the longer axis.
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    put_pixel(x1, y1, c);
    if (x1 == x2 && y1 == y2) return;
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x1 += sx; }
    if (e2 <= dx) { err += dx; y1 += sy; }
  }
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
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kWidth - 1);
  bottom = std::min(bottom, kHeight - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) pixels_[y * kWidth + x] = c;
}

}  // namespace screen
