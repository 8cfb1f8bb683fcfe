#include "screen/terminal/restore.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>

#include "screen/terminal/curses_io.h"

namespace screen {
namespace {

// What a crash handler may touch: plain data, filled in before it can run.
volatile std::sig_atomic_t g_armed = 0;
termios g_shell_modes;
bool g_have_modes = false;
char g_reset[256];
std::size_t g_reset_length = 0;
std::terminate_handler g_previous_terminate = nullptr;

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_now() {
  if (!g_armed) return;
  g_armed = 0;
  if (g_reset_length > 0) (void)!write(STDOUT_FILENO, g_reset, g_reset_length);
  (void)!write(STDOUT_FILENO, "\r\n", 2);
  if (g_have_modes) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_shell_modes);
}

// std::exit skips the destructors of the objects on the stack, the backend among them.
void restore_at_exit() {
  if (!g_armed) return;
  g_armed = 0;
  cursesw::give_back();
}

// The terminal first, so that the message of the usual handler lands on the shell's screen.
void restore_on_terminate() {
  restore_now();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

extern "C" void restore_on_crash(int sig) {
  restore_now();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void install_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restore_at_exit);
  g_previous_terminate = std::set_terminate(restore_on_terminate);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, restore_on_crash);
}

}  // namespace

void remember_shell_modes() { g_have_modes = tcgetattr(STDIN_FILENO, &g_shell_modes) == 0; }

void arm_terminal_restore() {
  const std::string reset = cursesw::reset_sequence();
  // Cut short, an escape sequence would do more harm than none.
  g_reset_length = reset.size() <= sizeof g_reset ? reset.size() : 0;
  std::memcpy(g_reset, reset.data(), g_reset_length);
  install_once();
  g_armed = 1;
}

void disarm_terminal_restore() { g_armed = 0; }

}  // namespace screen
