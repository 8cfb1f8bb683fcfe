#include "screen/terminal/curses_io.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace cursesw {
namespace {

SCREEN* g_screen = nullptr;

// An Escape on its own is told from the start of a key's escape sequence by this pause.
constexpr int kEscapeDelayMs = 25;

bool hung_up() {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// The keys of the keyboard that type no character. Codes past KEY_MAX are the terminal's own
// descriptions of such keys with Shift, Ctrl or Alt held (Ctrl+Right, Shift+F3).
bool no_character_key(wint_t key) {
  switch (key) {
    case KEY_UP:
    case KEY_DOWN:
    case KEY_LEFT:
    case KEY_RIGHT:
    case KEY_HOME:
    case KEY_END:
    case KEY_IC:
    case KEY_DC:
    case KEY_PPAGE:
    case KEY_NPAGE:
    case KEY_SLEFT:
    case KEY_SRIGHT:
    case KEY_SHOME:
    case KEY_SEND:
    case KEY_SIC:
    case KEY_SDC:
    case KEY_SPREVIOUS:
    case KEY_SNEXT:
    case KEY_SR:
    case KEY_SF:
    case KEY_A1:
    case KEY_A3:
    case KEY_B2:
    case KEY_C1:
    case KEY_C3:
    case KEY_BEG:
      return true;
    default:
      return (key >= KEY_F0 && key <= KEY_F(63)) || key > KEY_MAX;
  }
}

// Home and End as terminals send them that the terminal's description may not name (tmux and
// the Linux console send ESC [1~ and ESC [4~ whatever TERM says), so that they are keys too.
void know_other_home_and_end() {
  const struct {
    const char* sequence;
    int key;
  } extra[] = {{"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[7~", KEY_HOME},
               {"\033[8~", KEY_END},  {"\033[H", KEY_HOME}, {"\033[F", KEY_END},
               {"\033OH", KEY_HOME},  {"\033OF", KEY_END}};
  for (const auto& e : extra)
    if (key_defined(e.sequence) == 0) define_key(e.sequence, e.key);
}

// Ctrl+S and Ctrl+Q are keys of the program, as in the window, not the terminal's pause and
// resume. Recorded as curses' own mode, so that a resume after Ctrl+Z keeps it; the shell's
// mode, restored at the end, keeps flow control.
void no_flow_control() {
  termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();
}

Input function_key(wint_t key) {
  switch (key) {
    case KEY_RESIZE:
      return {Input::Kind::kResize};
    case KEY_ENTER:
      return {Input::Kind::kEnter};
    case KEY_BACKSPACE:
      return {Input::Kind::kBackspace};
    default:
      return {no_character_key(key) ? Input::Kind::kNoCharacterKey : Input::Kind::kOtherKey};
  }
}

// Box-drawing characters and typed accents need a UTF-8 character set. A session without one
// (LANG unset over SSH, say) most likely still has a UTF-8 terminal.
void use_utf8() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Every screen writes at character positions, so a terminal that cannot move its cursor (a
// "dumb" one, an editor's shell buffer) would show a scramble.
std::string cursor_problem(const char* term) {
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK)
    return std::string("the terminal type \"") + term + "\" is not known";
  const char* move = tigetstr("cup");
  const bool can_move = move != nullptr && move != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (can_move) return "";
  return std::string("the terminal type \"") + term + "\" cannot place the cursor";
}

}  // namespace

std::string take_over() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return "TERM is not set";
  if (std::string problem = cursor_problem(term); !problem.empty()) return problem;
  use_utf8();
  g_screen = newterm(nullptr, stdout, stdin);
  if (g_screen == nullptr) return std::string("the terminal type \"") + term + "\" is not known";
  set_term(g_screen);
  // cbreak rather than raw: Ctrl+C still raises SIGINT, which ends the program cleanly.
  cbreak();
  noecho();
  nonl();
  no_flow_control();
  keypad(stdscr, TRUE);
  know_other_home_and_end();
  set_escdelay(kEscapeDelayMs);
  if (has_colors()) start_color();
  curs_set(0);
  return "";
}

void give_back() {
  if (g_screen == nullptr) return;
  endwin();
  delscreen(g_screen);
  g_screen = nullptr;
}

int width() { return getmaxx(stdscr); }
int height() { return getmaxy(stdscr); }
int colours() { return has_colors() ? COLORS : 0; }
int colour_pairs() { return has_colors() ? COLOR_PAIRS : 0; }
void make_pair(short pair, short foreground, short background) {
  init_pair(pair, foreground, background);
}

void put(int row, int column, char32_t ch, short pair, Look look) {
  const wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
  const attr_t attributes = look == Look::kBold      ? A_BOLD
                            : look == Look::kReverse ? A_REVERSE
                                                     : A_NORMAL;
  cchar_t cell;
  setcchar(&cell, text, attributes, pair, nullptr);
  // At the bottom-right corner curses reports that the cursor cannot advance; the cell is shown.
  mvwadd_wch(stdscr, row, column, &cell);
}

void put_text(int row, int column, const std::string& ascii, short pair) {
  attr_set(A_NORMAL, pair, nullptr);
  mvaddnstr(row, column, ascii.c_str(), static_cast<int>(ascii.size()));
  attr_set(A_NORMAL, 0, nullptr);
}

void blank(short pair) {
  wbkgdset(stdscr, COLOR_PAIR(pair) | ' ');
  werase(stdscr);
}

void place_cursor(bool visible, int row, int column) {
  curs_set(visible ? 1 : 0);
  if (visible) move(row, column);
}

void update() { wrefresh(stdscr); }

Input wait_input(int timeout_ms) {
  timeout(timeout_ms);
  wint_t value = 0;
  switch (wget_wch(stdscr, &value)) {
    case OK:
      return {Input::Kind::kCharacter, static_cast<std::uint32_t>(value)};
    case KEY_CODE_YES:
      return function_key(value);
    default:
      return {hung_up() ? Input::Kind::kHangUp : Input::Kind::kNothing};
  }
}

std::string reset_sequence() {
  std::string out;
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx", "rmcup"}) {
    const char* s = tigetstr(name);
    if (s != nullptr && s != reinterpret_cast<const char*>(-1)) out += s;
  }
  return out;
}

}  // namespace cursesw
