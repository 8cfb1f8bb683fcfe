#include "screen/console.h"

#include <algorithm>
#include <cstddef>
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

// Sixteen characters at a time, in the compiler's portable vectors: the search for a control
// character and the spreading of characters into cells cost a few instructions per sixteen.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

Bytes16 load16(const char* text) {
  Bytes16 bytes;
  std::memcpy(&bytes, text, sizeof bytes);
  return bytes;
}

// Whether any of the sixteen characters is below 14, so may be a control character.
bool may_hold_control(Bytes16 chars) {
  const auto low = chars < 14;
  std::uint64_t halves[2];
  std::memcpy(halves, &low, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// How many of the first `room` characters come before a control character: sixteen at a time
// while none of them can be one, as in the rows of a listing.
int run_length(const char* at, int room) {
  int n = 0;
  while (n + 16 <= room && !may_hold_control(load16(at + n))) n += 16;
  while (n < room && !is_control(at[n])) ++n;
  return n;
}

// The n characters as cells of the colour. A cell is its character, then its colour, so
// sixteen characters interleaved with sixteen colours make sixteen cells.
void store_cells(Cell* cells, const char* text, int n, Colour colour) {
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, colour) == 1);
  static_assert(std::is_trivially_copyable_v<Cell>);
  auto* const bytes = reinterpret_cast<unsigned char*>(cells);
  const Bytes16 colours = Bytes16{} + colour;
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const Bytes16 chars = load16(text + i);
    const Bytes16 first = __builtin_shufflevector(chars, colours, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20,
                                                  5, 21, 6, 22, 7, 23);
    const Bytes16 second = __builtin_shufflevector(chars, colours, 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                                   28, 13, 29, 14, 30, 15, 31);
    std::memcpy(bytes + 2 * i, &first, sizeof first);
    std::memcpy(bytes + 2 * i + 16, &second, sizeof second);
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

void Console::pass_lines(std::int64_t lines) {
  cells_.cursor_column = 1;
  const int down = static_cast<int>(std::min<std::int64_t>(lines, kRows - cells_.cursor_row));
  cells_.cursor_row += down;
  cells_.scroll_up(lines - down);
  scrolled_rows_ += lines - down;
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
  for (int col = 1; col <= kColumns; ++col) text += static_cast<char>(cells_.at(col, row).shown());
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

template <typename Visit>
void Console::for_each_cell_under(int left, int top, int right, int bottom, Visit&& visit) const {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const int first_col = std::max(1, left / kCellWidth + 1);
  const int last_col = std::min(kColumns, right / kCellWidth + 1);
  const int first_row = std::max(1, top / kCellHeight + 1);
  const int last_row = std::min(kRows, bottom / kCellHeight + 1);
  for (int row = first_row; row <= last_row; ++row)
    for (int col = first_col; col <= last_col; ++col) visit(col, row);
}

void Console::burn_into(Framebuffer& graphics, int left, int top, int right, int bottom) {
  for_each_cell_under(left, top, right, bottom, [&](int col, int row) {
    render_cell(graphics, col, row);
    cells_.at(col, row) = Cell{};
  });
}

void Console::erase(int left, int top, int right, int bottom) {
  for_each_cell_under(left, top, right, bottom,
                      [&](int col, int row) { cells_.at(col, row) = Cell{}; });
}

}  // namespace screen
