#pragma once
// Lines and outlines reduced to one character a cell: box-drawing characters that join where
// lines meet. Parallel lines closer than half a cell (the double frames of the screens) share one
// row or column and show as a double line.

#include <array>
#include <cstdint>
#include <vector>

#include "screen/terminal/layout.h"

namespace screen {

struct StrokeCell {
  char32_t ch = 0;  // 0: no stroke in this cell
  Colour colour = kBlack;
};
using StrokeCells = std::array<StrokeCell, TerminalGrid::kColumns * TerminalGrid::kRows>;

// Strokes are kept as pixels, so that a bar drawn later hides exactly what it covers and the
// one-pixel steps of a growing line join up into that line.
class StrokeLayer {
 public:
  StrokeLayer();
  void line(int x1, int y1, int x2, int y2, Colour c);
  void rectangle(int left, int top, int right, int bottom, Colour c);
  // A filled bar hides the strokes under it.
  void cover(int left, int top, int right, int bottom);
  StrokeCells resolve() const;

 private:
  void mark(int x, int y, std::uint8_t kind, Colour c);
  void diagonal(int x1, int y1, int x2, int y2, Colour c);

  std::vector<std::uint8_t> kinds_;  // per pixel, which strokes pass
  std::vector<Colour> colours_;      // per pixel, the colour drawn last
};

}  // namespace screen
