#pragma once
// What the terminal shows for a scene: 80x30 character cells, worked out from the console cells
// and the drawing operations rather than the pixels, so that text stays text and frames become
// box-drawing characters.

#include <array>
#include <string>

#include "screen/palette.h"
#include "screen/scene.h"

namespace screen {

struct TerminalCell {
  char32_t ch = U' ';
  Colour foreground = kLightGrey;
  Colour background = kBlack;
  bool operator==(const TerminalCell&) const = default;
};

struct TerminalGrid {
  static constexpr int kColumns = ConsoleCells::kColumns;
  static constexpr int kRows = ConsoleCells::kRows;
  std::array<TerminalCell, kColumns * kRows> cells{};
  int cursor_column = 0, cursor_row = 0;  // the console's cursor

  // 0-based, as the terminal counts (the console's cells count from 1).
  TerminalCell& at(int column, int row) { return cells[row * kColumns + column]; }
  const TerminalCell& at(int column, int row) const { return cells[row * kColumns + column]; }
};

// Console text wins over the drawing; the drawing shows only while the graphics screen is open.
TerminalGrid lay_out_terminal(const Scene& scene);

// The characters of one row (0-based) in UTF-8, and of the whole grid one row a line: for tests
// and for looking at a layout.
std::string terminal_row_utf8(const TerminalGrid& grid, int row);
std::string terminal_grid_utf8(const TerminalGrid& grid);

}  // namespace screen
