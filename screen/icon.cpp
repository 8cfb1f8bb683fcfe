#include "screen/icon.h"

#include <algorithm>

namespace screen {
namespace {

struct Square {
  int x, y, side;
};

// The square around the ink, centred on it, with a margin.
Square square_around_ink(const Framebuffer& picture, int top, int bottom) {
  int left = Framebuffer::kWidth, right = -1, first = bottom, last = -1;
  for (int y = std::max(top, 0); y < std::min(bottom, Framebuffer::kHeight); ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      if (picture.at(x, y) == kBlack) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      first = std::min(first, y);
      last = std::max(last, y);
    }
  }
  if (right < 0) return {0, top, 1};
  const int ink = std::max(right - left, last - first) + 1;
  const int side = ink + 2 * std::max(1, ink / 8);
  return {(left + right + 1 - side) / 2, (first + last + 1 - side) / 2, side};
}

Colour block_colour(const Framebuffer& picture, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (x >= 0 && x < Framebuffer::kWidth && y >= 0 && y < Framebuffer::kHeight &&
          picture.at(x, y) != kBlack)
        return picture.at(x, y);
  return kBlack;
}

}  // namespace

Icon cut_icon(const Framebuffer& picture, int top, int bottom, int size) {
  const Square square = square_around_ink(picture, top, bottom);
  Icon icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size, kBlack)};
  // Block i covers [i * side / size, (i + 1) * side / size), at least one pixel: the nearest
  // pixel when the icon is larger than the square.
  const auto from = [&](int i) { return i * square.side / size; };
  const auto to = [&](int i) { return std::max(from(i) + 1, (i + 1) * square.side / size); };
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      icon.pixels[y * size + x] = block_colour(picture, square.x + from(x), square.y + from(y),
                                               square.x + to(x), square.y + to(y));
  return icon;
}

Icon badge_icon(const Framebuffer& picture, int top, int bottom, int size, Colour ground,
                Colour ink) {
  const int pad = std::max(1, size / 16);
  const int stroke = std::max(1, size / 16);
  const Icon mark = cut_icon(picture, top, bottom, size - 2 * pad);
  const auto inked = [&](int x, int y) {  // a mark pixel within a stroke's reach of (x, y)
    for (int dy = -stroke / 2; dy < stroke - stroke / 2; ++dy)
      for (int dx = -stroke / 2; dx < stroke - stroke / 2; ++dx) {
        const int mx = x - pad + dx, my = y - pad + dy;
        if (mx >= 0 && mx < mark.size && my >= 0 && my < mark.size && mark.at(mx, my) != kBlack)
          return true;
      }
    return false;
  };
  // Outside a quarter circle of this radius in each corner is clear.
  const int radius = size / 5;
  const auto in_corner = [&](int x, int y) {
    const int cx = std::clamp(x, radius, size - 1 - radius);
    const int cy = std::clamp(y, radius, size - 1 - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius;
  };
  Icon icon{size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size, kClear)};
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (!in_corner(x, y)) icon.pixels[y * size + x] = inked(x, y) ? ink : ground;
  return icon;
}

}  // namespace screen
