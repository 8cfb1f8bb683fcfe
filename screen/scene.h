#pragma once
// What a backend is handed to show: the finished picture, and the same screen described as
// console cells and drawing operations for backends that cannot show pixels.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "screen/framebuffer.h"

namespace screen {

struct Cell {
  std::uint8_t ch = ' ';  // code page 437; a blank cell shows the graphics under it
  Colour colour = kLightGrey;
};

struct ConsoleCells {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 30;
  std::array<Cell, kColumns * kRows> cells{};
  int cursor_column = 1;  // 1-based, as gotoxy counts
  int cursor_row = 1;

  Cell& at(int column, int row) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const Cell& at(int column, int row) const { return cells[(row - 1) * kColumns + (column - 1)]; }
};

struct DrawOp {
  enum class Kind { kLine, kRectangle, kBar, kText };
  Kind kind;
  // Line: its end points. Rectangle and bar: left, top, right, bottom. Text: the position
  // it was drawn at and the bottom-right corner of its cells (x + width, y + height).
  int x1, y1, x2, y2;
  Colour colour;
  std::string text;  // kText only
  int font = 0, size = 0;
};

struct Scene {
  bool graphics_open;
  // The graphics with the console drawn over them; up to date only for a backend whose
  // shows_picture() is true.
  const Framebuffer& picture;
  const ConsoleCells& console;
  std::span<const DrawOp> drawing;    // everything drawn since the screen was last cleared
};

}  // namespace screen
