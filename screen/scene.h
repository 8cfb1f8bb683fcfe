#pragma once
// What a backend is handed to show: the finished picture, and the same screen described as
// console cells and drawing operations for backends that cannot show pixels.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "screen/framebuffer.h"

namespace screen {

struct Cell {
  // Code page 437; 0 where the console has not written since the cell was last cleared. A blank,
  // written or not, shows the graphics under it in the picture; the terminal, which lays drawn
  // text out in cells, shows a title only where the console never wrote.
  std::uint8_t ch = 0;
  Colour colour = kLightGrey;
  char shown() const { return ch == 0 ? ' ' : static_cast<char>(ch); }
};

// The console's cells, row 1 at the top. Rows are kept as a ring, so scrolling moves no cells.
class ConsoleCells {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 30;
  int cursor_column = 1;  // 1-based, as gotoxy counts
  int cursor_row = 1;

  Cell& at(int column, int row) { return ring_[index(column, row)]; }
  const Cell& at(int column, int row) const { return ring_[index(column, row)]; }

  void clear() {
    ring_.fill(Cell{});
    top_ = 0;
  }
  // Row 1 goes, rows 2-30 move up one, and row 30 comes in blank.
  void scroll_up() {
    top_ = (top_ + 1) % kRows;
    static constexpr std::array<Cell, kColumns> kBlankRow{};
    std::copy(kBlankRow.begin(), kBlankRow.end(), &at(1, kRows));  // a row lies side by side
  }
  // The same `rows` times over, at the cost of at most one screen.
  void scroll_up(std::int64_t rows) {
    if (rows < kRows) {
      for (; rows > 0; --rows) scroll_up();
      return;
    }
    ring_.fill(Cell{});
    top_ = static_cast<int>((top_ + rows) % kRows);
  }

 private:
  int index(int column, int row) const {
    return ((row - 1 + top_) % kRows) * kColumns + (column - 1);
  }
  std::array<Cell, kColumns * kRows> ring_{};
  int top_ = 0;  // the ring's index of row 1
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
  bool operator==(const DrawOp&) const = default;
};

struct Scene {
  bool graphics_open;
  // The graphics with the console drawn over them; up to date only for a backend whose
  // shows_picture() is true.
  const Framebuffer& picture;
  const ConsoleCells& console;
  std::span<const DrawOp> drawing;  // everything drawn since the screen was last cleared
};

}  // namespace screen
