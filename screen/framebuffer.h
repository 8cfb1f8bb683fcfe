#pragma once
// The 640x480 picture: one byte per pixel holding a palette index. All drawing is integer
// arithmetic on this buffer, so two runs that draw the same things hold the same bytes.

#include <array>
#include <cstdint>

#include "screen/palette.h"

namespace screen {

// Calls visit(x, y) for every pixel of the solid line from (x1, y1) to (x2, y2), both end
// points included (Bresenham, stepping along the longer axis).
template <typename Visit>
void for_each_line_pixel(int x1, int y1, int x2, int y2, Visit&& visit) {
  const int dx = x2 > x1 ? x2 - x1 : x1 - x2, sx = x1 < x2 ? 1 : -1;
  const int dy = y2 > y1 ? y1 - y2 : y2 - y1, sy = y1 < y2 ? 1 : -1;
  for (int err = dx + dy;;) {
    visit(x1, y1);
    if (x1 == x2 && y1 == y2) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

class Framebuffer {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  void clear(Colour c = kBlack) { pixels_.fill(c); }

  // Pixels outside the screen are clipped silently.
  void put_pixel(int x, int y, Colour c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = c;
  }
  Colour at(int x, int y) const { return pixels_[y * kWidth + x]; }

  // A solid line one pixel wide, both end points included.
  void line(int x1, int y1, int x2, int y2, Colour c);
  // An outline through the four corners; the corners may come in any order.
  void rectangle(int left, int top, int right, int bottom, Colour c);
  // A filled box, edges included, no outline.
  void bar(int left, int top, int right, int bottom, Colour c);
  // Moves the picture up by `rows` pixel rows; the band that comes in at the bottom is black.
  void scroll_up(int rows);

  const std::uint8_t* data() const { return pixels_.data(); }
  bool operator==(const Framebuffer&) const = default;

 private:
  std::array<std::uint8_t, kWidth * kHeight> pixels_{};
};

}  // namespace screen
