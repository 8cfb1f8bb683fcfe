#pragma once
// The terminal as a display for grids: the grid centred in it, in the terminal's colours, or a
// notice while the terminal is too small to hold it.

#include <array>
#include <optional>

#include "screen/terminal/curses_io.h"
#include "screen/terminal/layout.h"

namespace screen {

enum class Cursor { kHidden, kAtConsole };

class TerminalScreen {
 public:
  // Throws std::runtime_error with a one-line reason when there is no usable terminal.
  TerminalScreen();
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  bool big_enough() const;
  // Sends only what differs from the grid shown last, and nothing when nothing does.
  void show(const TerminalGrid& grid, Cursor cursor);
  cursesw::Input wait_input(int timeout_ms);

 private:
  // What the terminal shows, for as long as it shows a grid.
  struct Shown {
    TerminalGrid grid;
    Cursor cursor;
    int top, left;  // where the grid starts
  };

  void show_grid(const TerminalGrid& grid, Cursor cursor);
  void put_cell(int row, int column, const TerminalCell& cell);
  void show_too_small();
  short pair_for(Colour foreground, Colour background);

  int colours_ = 0;
  short next_pair_ = 1;
  std::array<short, 256> pairs_{};  // by foreground * 16 + background; 0 until made
  std::optional<Shown> shown_;
};

}  // namespace screen
