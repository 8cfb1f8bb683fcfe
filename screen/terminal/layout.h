#pragma once
// What the terminal shows for a scene: 80x30 character cells, worked out from the console cells
// and the drawing operations rather than the pixels, so that text stays text and frames become
// box-drawing characters.

#include <array>
#include <memory>
#include <string>
#include <vector>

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
  bool operator==(const TerminalGrid&) const = default;
};

// Lays out the frames of one terminal, keeping what it worked out from the drawing between
// them: when a scene's drawing begins with all that the last one's held (it has only grown), just
// the operations added since are worked in. Console text wins over the drawing; the drawing
// shows only while the graphics screen is open.
class TerminalLayout {
 public:
  TerminalLayout();
  ~TerminalLayout();
  TerminalLayout(const TerminalLayout&) = delete;
  TerminalLayout& operator=(const TerminalLayout&) = delete;

  TerminalGrid lay_out(const Scene& scene);

 private:
  struct Layers;  // what the drawing worked in so far has made

  std::vector<DrawOp> applied_;  // the drawing worked in so far
  std::unique_ptr<Layers> layers_;
};

// The same for one scene alone.
TerminalGrid lay_out_terminal(const Scene& scene);

// The characters of one row (0-based) in UTF-8, and of the whole grid one row a line: for tests
// and for looking at a layout.
std::string terminal_row_utf8(const TerminalGrid& grid, int row);
std::string terminal_grid_utf8(const TerminalGrid& grid);

}  // namespace screen
