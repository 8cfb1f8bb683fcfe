#include "screen/terminal/texts.h"

#include <algorithm>

#include "screen/cp437.h"
#include "screen/framebuffer.h"

namespace screen {
namespace {

constexpr int kCellWidth = Framebuffer::kWidth / TerminalGrid::kColumns;
constexpr int kCellHeight = Framebuffer::kHeight / TerminalGrid::kRows;

// The row of the text's middle: a tall title drawn at the top edge of its box lands inside it.
int text_row(const DrawOp& op) {
  const int middle = op.y2 > op.y1 ? (op.y1 + op.y2) / 2 : op.y1 + kCellHeight / 2;
  return middle >= 0 && middle < Framebuffer::kHeight ? middle / kCellHeight : -1;
}

}  // namespace

TextLayer::TextLayer() { owner_.fill(-1); }

void TextLayer::place(const DrawOp& op) {
  const std::string_view text = std::string_view(op.text).substr(0, kColumns);
  const int first_row = text_row(op);
  if (text.empty() || first_row < 0) return;
  const int length = static_cast<int>(text.size());
  const int column = std::clamp((op.x1 + kCellWidth / 2) / kCellWidth, 0, kColumns - length);
  const int row = make_room(first_row, column, text, op.y1);
  const int id = static_cast<int>(placed_.size());
  placed_.push_back({row, op.y1, std::string(text)});
  for (int i = 0; i < length; ++i) {
    owner_[row * kColumns + column + i] = id;
    cells_[row * kColumns + column + i] = {cp437_to_unicode(static_cast<std::uint8_t>(text[i])),
                                           op.colour};
  }
}

// Clears the way for a text meant for `row` and returns the row it goes on. The same text drawn
// again over itself (a shadow, or the dots of a progress line) replaces the earlier copy. A
// different text in the way, drawn a little higher or lower, is moved past: lines of small print
// 15 pixels apart would otherwise share a row.
int TextLayer::make_room(int row, int column, std::string_view text, int y) {
  const int length = static_cast<int>(text.size());
  int other = -1;
  for (int i = 0; i < length; ++i) {
    const int id = owner_[row * kColumns + column + i];
    if (id < 0) continue;
    if (placed_[id].text == text)
      erase(id);
    else if (other < 0)
      other = id;
  }
  if (other < 0 || placed_[other].y == y) return row;
  const int next = row + (y > placed_[other].y ? 1 : -1);
  return next >= 0 && next < kRows && row_free(next, column, length) ? next : row;
}

bool TextLayer::row_free(int row, int column, int length) const {
  for (int i = 0; i < length; ++i)
    if (owner_[row * kColumns + column + i] >= 0) return false;
  return true;
}

void TextLayer::erase(int placed) {
  const int row = placed_[placed].row;
  for (int column = 0; column < kColumns; ++column) {
    if (owner_[row * kColumns + column] != placed) continue;
    owner_[row * kColumns + column] = -1;
    cells_[row * kColumns + column] = {};
  }
}

void TextLayer::cover(const CellBox& box) {
  for (int row = box.top; row <= box.bottom; ++row) {
    for (int column = box.left; column <= box.right; ++column) {
      owner_[row * kColumns + column] = -1;
      cells_[row * kColumns + column] = {};
    }
  }
}

}  // namespace screen
