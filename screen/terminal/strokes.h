#pragma once
// Lines and outlines reduced to one character a cell: box-drawing characters that join where
// lines meet. Parallel lines closer than half a cell (the double frames of the screens) share one
// row or column and show as a double line.

#include <array>
#include <cstdint>
#include <memory>

#include "screen/framebuffer.h"
#include "screen/terminal/layout.h"
#include "screen/terminal/pixel_bits.h"

namespace screen {

struct StrokeCell {
  char32_t ch = 0;  // 0: no stroke in this cell
  Colour colour = kBlack;
};
using StrokeCells = std::array<StrokeCell, TerminalGrid::kColumns * TerminalGrid::kRows>;

// Strokes are kept as pixels, so that a bar drawn later hides exactly what it covers and the
// one-pixel steps of a growing line join up into that line. Beside the pixels, bit maps of
// where strokes pass let the cells be worked out from the stroked pixels alone.
class StrokeLayer {
 public:
  StrokeLayer();
  // Forgets every stroke.
  void clear();
  void line(int x1, int y1, int x2, int y2, Colour c);
  void rectangle(int left, int top, int right, int bottom, Colour c);
  // A filled bar hides the strokes under it.
  void cover(int left, int top, int right, int bottom);
  StrokeCells resolve() const;

 private:
  static constexpr int kWidth = Framebuffer::kWidth, kHeight = Framebuffer::kHeight;
  using Rows = PixelBits<kHeight, kWidth>;     // a line per pixel row
  using Columns = PixelBits<kWidth, kHeight>;  // a line per pixel column

  // The kinds of strokes through the pixel, or 0 where none passes.
  std::uint8_t kind_at(int x, int y) const;
  void mark(int x, int y, std::uint8_t kind, Colour c);
  void diagonal(int x1, int y1, int x2, int y2, Colour c);
  bool lone_point(int x, int y) const;

  // Per pixel, which strokes pass and the colour drawn last; set only where stroked_ says so.
  std::unique_ptr<std::uint8_t[]> kinds_;
  std::unique_ptr<Colour[]> colours_;
  Rows stroked_;    // any stroke
  Rows across_;     // a horizontal line or a point
  Columns updown_;  // a vertical line or a point
  Rows odd_;        // a line at an angle or a point: what no run of the two axes shows
};

}  // namespace screen
