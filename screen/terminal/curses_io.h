#pragma once
// The little of ncursesw the terminal backend uses. It lives in a namespace of its own because
// curses declares a global `struct screen`, so its header cannot meet our namespace: this is the
// only file pair that knows curses.

#include <cstdint>
#include <string>

namespace cursesw {

// Takes over standard input and output. Returns an empty string, or a one-line reason.
std::string take_over();
// Gives the terminal back as it was found.
void give_back();

int width();
int height();
// How many colours the terminal has (0 for none) and how many colour pairs it can hold.
int colours();
int colour_pairs();
// Pair `pair` (from 1) of two curses colours.
void make_pair(short pair, short foreground, short background);

enum class Look : std::uint8_t { kPlain, kBold, kReverse };
void put(int row, int column, char32_t ch, short pair, Look look);
void put_text(int row, int column, const std::string& ascii, short pair);
// Blanks the whole terminal in `pair`.
void blank(short pair);
void place_cursor(bool visible, int row, int column);
// Sends what was put since the last refresh.
void update();

struct Input {
  // kNoCharacterKey: an arrow, a function key, Home, End, Insert, Delete, a Page key.
  enum class Kind {
    kNothing,
    kCharacter,
    kEnter,
    kBackspace,
    kNoCharacterKey,
    kOtherKey,
    kResize,
    kHangUp
  };
  Kind kind = Kind::kNothing;
  std::uint32_t character = 0;  // kCharacter: the Unicode character typed
};
// Waits at most timeout_ms for input. A signal may end the wait early with kNothing.
Input wait_input(int timeout_ms);

// The terminal's own strings that end curses mode (attributes off, cursor shown, keypad off,
// the shell's screen back): for a crash handler, which may only write bytes.
std::string reset_sequence();

}  // namespace cursesw
