#pragma once
// The text console over the graphics: 80x30 cells of 8x16 pixels, a cursor, wrapping after
// column 80, scrolling below the last row. It keeps cells only; the picture is drawn from them
// when a frame is shown, so output that scrolls off costs nothing to draw.

#include <cstdint>
#include <string_view>

#include "screen/framebuffer.h"
#include "screen/scene.h"

namespace screen {

class Console {
 public:
  static constexpr int kColumns = ConsoleCells::kColumns;
  static constexpr int kRows = ConsoleCells::kRows;
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 16;
  static constexpr int kLastGotoRow = 25;

  // Empties every cell and puts the cursor at column 1, row 1.
  void clear();
  // Moves the cursor; rows 1-25 and columns 1-80 only, anything else is ignored.
  void gotoxy(int column, int row);
  // Writes at the cursor: "\n" starts the next row, "\r" returns to column 1, "\t" goes to the
  // column after the next multiple of 8, "\b" steps back over the previous cell and blanks it.
  void write(std::string_view text);

  // What writing text that ends in `lines` line ends, from column 1, does to the cursor and the
  // scrolls, without storing the text: for output that later output scrolls off the screen.
  void pass_lines(std::int64_t lines);

  int column() const { return cells_.cursor_column; }
  int row() const { return cells_.cursor_row; }
  // How many rows the screen has scrolled up since the console was made; clear() keeps it, so
  // that the graphics can follow every scroll, however late they look.
  std::int64_t scrolled_rows() const { return scrolled_rows_; }
  // The cursor's place in cells counted from the top of all the console has shown: it stays
  // where it is when the screen scrolls.
  std::int64_t cursor_place() const {
    return (scrolled_rows_ + cells_.cursor_row - 1) * kColumns + cells_.cursor_column - 1;
  }
  const ConsoleCells& cells() const { return cells_; }
  // The text of one row, trailing blanks removed.
  std::string row_text(int row) const;

  // Draws the non-blank cells over `picture`; blank cells leave the graphics visible.
  void render(Framebuffer& picture) const;
  // Before graphics are drawn over the box (pixels, edges included): the text of every cell
  // the box touches becomes part of `graphics` and leaves the console, so what is drawn next
  // covers it as it would cover any picture.
  void burn_into(Framebuffer& graphics, int left, int top, int right, int bottom);
  // The same where no pixels are drawn: the text of the cells the box touches leaves the console.
  void erase(int left, int top, int right, int bottom);

 private:
  void control(char c);
  // Stores the characters from `at` that take a cell each, up to a control character, the end
  // of the row or `end`; returns where it stopped.
  const char* put_run(const char* at, const char* end);
  void new_line();
  void back_space();
  void render_cell(Framebuffer& picture, int column, int row) const;
  // Calls visit(column, row) for every cell that the box (pixels, edges included) touches.
  template <typename Visit>
  void for_each_cell_under(int left, int top, int right, int bottom, Visit&& visit) const;

  ConsoleCells cells_;
  Colour colour_ = kLightGrey;
  std::int64_t scrolled_rows_ = 0;
};

}  // namespace screen
