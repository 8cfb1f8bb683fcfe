#include "screen/console.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "screen/font.h"

namespace screen {

void Console::clear() {
  cells_.clear();
  cells_.cursor_column = 1;
  cells_.cursor_row = 1;
}

void Console::gotoxy(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kLastGotoRow) return;
  cells_.cursor_column = column;
  cells_.cursor_row = row;
}

namespace {

// The characters that move the cursor instead of taking a cell: all below 14, so a single
// compare settles every other character.
bool is_control(char c) {
  constexpr unsigned kControls = 1u << '\b' | 1u << '\t' | 1u << '\n' | 1u << '\r';
  const auto code = static_cast<unsigned char>(c);
  return code <= '\r' && (kControls >> code & 1u);
}

// Whether any of the eight characters of `word` is below 14, so may be a control character.
// Exact up to the first such byte; bytes after it may be flagged wrongly, which only sends
// the search on a character at a time.
bool may_hold_control(std::uint64_t word) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101;
  return ((word - 14 * kEveryByte) & ~word & 0x80 * kEveryByte) != 0;
}

// How many of the first `room` characters come before a control character: eight at a time
// while none of them can be one, as in the rows of a listing.
int run_length(const char* at, int room) {
  int n = 0;
  for (std::uint64_t word; n + 8 <= room; n += 8) {
    std::memcpy(&word, at + n, sizeof word);
    if (may_hold_control(word)) break;
  }
  while (n < room && !is_control(at[n])) ++n;
  return n;
}

// Four characters (the low bytes of `chars`) as the bytes of four cells of the colour, in
// memory order on a little-endian machine: each character, then its colour.
std::uint64_t four_cells(std::uint64_t chars, Colour colour) {
  chars = (chars | chars << 16) & 0x0000FFFF0000FFFF;
  chars = (chars | chars << 8) & 0x00FF00FF00FF00FF;
  return chars | colour * 0x0100010001000100;
}

// The n characters as cells of the colour, eight at a time where the byte order allows.
void store_cells(Cell* cells, const char* text, int n, Colour colour) {
  static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (std::uint64_t chars; i + 8 <= n; i += 8) {
      std::memcpy(&chars, text + i, sizeof chars);
      const std::uint64_t cells_bytes[2] = {four_cells(chars & 0xFFFFFFFF, colour),
                                            four_cells(chars >> 32, colour)};
      std::memcpy(cells + i, cells_bytes, sizeof cells_bytes);
    }
  }
  for (; i < n; ++i) cells[i] = Cell{static_cast<std::uint8_t>(text[i]), colour};
}

}  // namespace

void Console::write(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    if (is_control(*at))
      control(*at++);
    else
      at = put_run(at, end);
  }
}

void Console::control(char c) {
  switch (c) {
    case '\n':
      new_line();
      break;
    case '\r':
      cells_.cursor_column = 1;
      break;
    case '\t': {
      const int next = ((cells_.cursor_column - 1) / 8 + 1) * 8 + 1;
      if (next > kColumns)
        new_line();
      else
        cells_.cursor_column = next;
      break;
    }
    default:  // '\b'
      back_space();
  }
}

// A row's cells lie side by side in the ring, so the characters up to the next control
// character are stored a row at a time; the cursor wraps after column 80 as for one character.
const char* Console::put_run(const char* at, const char* end) {
  const int column = cells_.cursor_column;
  const int room = static_cast<int>(std::min<std::ptrdiff_t>(end - at, kColumns - column + 1));
  const int n = run_length(at, room);
  store_cells(&cells_.at(column, cells_.cursor_row), at, n, colour_);
  cells_.cursor_column = column + n;
  if (cells_.cursor_column > kColumns) new_line();
  return at + n;
}

void Console::new_line() {
  cells_.cursor_column = 1;
  if (cells_.cursor_row < kRows) {
    ++cells_.cursor_row;
    return;
  }
  cells_.scroll_up();
  ++scrolled_rows_;
}

void Console::back_space() {
  if (cells_.cursor_column > 1) {
    --cells_.cursor_column;
  } else if (cells_.cursor_row > 1) {
    --cells_.cursor_row;
    cells_.cursor_column = kColumns;
  }
  cells_.at(cells_.cursor_column, cells_.cursor_row) = Cell{};
}

std::string Console::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= kColumns; ++col) text += static_cast<char>(cells_.at(col, row).ch);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void Console::render(Framebuffer& picture) const {
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kColumns; ++col) render_cell(picture, col, row);
}

void Console::render_cell(Framebuffer& picture, int column, int row) const {
  const Cell& cell = cells_.at(column, row);
  if (cell.ch == ' ' || cell.ch == 0) return;
  const int left = (column - 1) * kCellWidth, top = (row - 1) * kCellHeight;
  for (int y = 0; y < kCellHeight; ++y) {
    const std::uint8_t bits = console_glyph_row(cell.ch, y);
    for (int x = 0; x < kCellWidth; ++x)
      if (bits & (0x80 >> x)) picture.put_pixel(left + x, top + y, cell.colour);
  }
}

void Console::burn_into(Framebuffer& graphics, int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int first_col = std::max(1, left / kCellWidth + 1);
  const int last_col = std::min(kColumns, right / kCellWidth + 1);
  const int first_row = std::max(1, top / kCellHeight + 1);
  const int last_row = std::min(kRows, bottom / kCellHeight + 1);
  for (int row = first_row; row <= last_row; ++row) {
    for (int col = first_col; col <= last_col; ++col) {
      render_cell(graphics, col, row);
      cells_.at(col, row) = Cell{};
    }
  }
}

}  // namespace screen
