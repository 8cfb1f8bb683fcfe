#pragma once
// The texts of a drawing as characters in cells, one character a cell, each text on the row of
// its middle from the cell nearest to where it was drawn.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screen/scene.h"
#include "screen/terminal/layout.h"

namespace screen {

// Cells from (left, top) to (right, bottom), both included, 0-based.
struct CellBox {
  int left, top, right, bottom;
};

struct TextCell {
  char32_t ch = 0;  // 0: no text in this cell
  Colour colour = kBlack;
};

class TextLayer {
 public:
  TextLayer();
  void place(const DrawOp& text);
  // A filled bar hides the text under it.
  void cover(const CellBox& box);
  const TextCell& at(int column, int row) const { return cells_[row * kColumns + column]; }

 private:
  static constexpr int kColumns = TerminalGrid::kColumns, kRows = TerminalGrid::kRows;
  struct Placed {
    int row, y;
    std::string text;
  };

  int make_room(int row, int column, std::string_view text, int y);
  bool row_free(int row, int column, int length) const;
  void erase(int placed);

  std::vector<Placed> placed_;
  std::array<int, kColumns * kRows> owner_;  // index into placed_, -1 for none
  std::array<TextCell, kColumns * kRows> cells_{};
};

}  // namespace screen
