#pragma once
// Puts the terminal back as it was found on every way out of the program: the screen's own
// close, std::exit, an uncaught exception and a crash.

namespace screen {

// Called before curses takes the terminal: remembers its modes.
void remember_shell_modes();
// Called once curses has the terminal: from now on every way out restores it.
void arm_terminal_restore();
// Called after a normal close, which has already undone it.
void disarm_terminal_restore();

}  // namespace screen
