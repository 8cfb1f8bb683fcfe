#include "screen/terminal/screen.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "screen/interrupt.h"
#include "screen/terminal/message.h"
#include "screen/terminal/palette.h"
#include "screen/terminal/restore.h"

namespace screen {
namespace {

constexpr int kColumns = TerminalGrid::kColumns, kRows = TerminalGrid::kRows;

}  // namespace

TerminalScreen::TerminalScreen() {
  const bool in = isatty(STDIN_FILENO), out = isatty(STDOUT_FILENO);
  if (!in && !out) throw std::runtime_error("standard input and output are not a terminal");
  if (!in) throw std::runtime_error("standard input is not a terminal");
  if (!out) throw std::runtime_error("standard output is not a terminal");
  // Ours first: curses puts in handlers of its own that end the program only where none is set.
  install_interrupt_handlers();
  remember_shell_modes();
  if (const std::string failed = cursesw::take_over(); !failed.empty())
    throw std::runtime_error("cannot use the terminal: " + failed);
  arm_terminal_restore();
  colours_ = cursesw::colours();
}

TerminalScreen::~TerminalScreen() {
  disarm_terminal_restore();
  cursesw::give_back();
}

bool TerminalScreen::big_enough() const {
  return cursesw::width() >= kColumns && cursesw::height() >= kRows;
}

void TerminalScreen::show(const TerminalGrid& grid, Cursor cursor) {
  if (!big_enough()) {
    shown_.reset();
    show_too_small();
  } else if (shown_ && shown_->grid == grid && shown_->cursor == cursor) {
    return;
  } else {
    show_grid(grid, cursor);
  }
  cursesw::update();
}

// A resized terminal is drawn anew, centred again.
cursesw::Input TerminalScreen::wait_input(int timeout_ms) {
  const cursesw::Input input = cursesw::wait_input(timeout_ms);
  if (input.kind == cursesw::Input::Kind::kResize) shown_.reset();
  return input;
}

// The screen is black whatever the terminal's own colours, as the program was drawn on black.
// After the first grid, only the cells that changed are put.
void TerminalScreen::show_grid(const TerminalGrid& grid, Cursor cursor) {
  const int top = (cursesw::height() - kRows) / 2, left = (cursesw::width() - kColumns) / 2;
  const bool whole = !shown_ || shown_->top != top || shown_->left != left;
  if (whole) {
    cursesw::blank(pair_for(kLightGrey, kBlack));
    shown_ = Shown{grid, cursor, top, left};
  }
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const TerminalCell& cell = grid.at(column, row);
      if (whole || cell != shown_->grid.at(column, row)) put_cell(top + row, left + column, cell);
    }
  }
  shown_->grid = grid;
  shown_->cursor = cursor;
  cursesw::place_cursor(cursor == Cursor::kAtConsole, top + grid.cursor_row,
                        left + grid.cursor_column);
}

void TerminalScreen::put_cell(int row, int column, const TerminalCell& cell) {
  const TerminalColour fg = terminal_colour(cell.foreground, colours_, Layer::kForeground);
  const cursesw::Look look = colours_ == 0 && cell.background != kBlack ? cursesw::Look::kReverse
                             : fg.bold                                  ? cursesw::Look::kBold
                                                                        : cursesw::Look::kPlain;
  cursesw::put(row, column, cell.ch, pair_for(cell.foreground, cell.background), look);
}

void TerminalScreen::show_too_small() {
  const int columns = cursesw::width(), rows = cursesw::height();
  const auto lines = wrap_words(too_small_message(columns, rows), columns);
  const short pair = pair_for(kWhite, kBlack);
  cursesw::blank(pair);
  const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  for (int i = 0; i < static_cast<int>(lines.size()) && top + i < rows; ++i) {
    const int left = (columns - static_cast<int>(lines[i].size())) / 2;
    cursesw::put_text(top + i, left, lines[i], pair);
  }
  cursesw::place_cursor(false, 0, 0);
}

// Pairs are made as colours are first needed: a terminal may hold fewer than the 256 that every
// combination would take. Without room, the terminal's own colours stand in.
short TerminalScreen::pair_for(Colour foreground, Colour background) {
  if (colours_ == 0) return 0;
  short& pair = pairs_[foreground * 16 + background];
  if (pair != 0 || next_pair_ >= cursesw::colour_pairs()) return pair;
  pair = next_pair_++;
  cursesw::make_pair(pair, terminal_colour(foreground, colours_, Layer::kForeground).number,
                     terminal_colour(background, colours_, Layer::kBackground).number);
  return pair;
}

}  // namespace screen
