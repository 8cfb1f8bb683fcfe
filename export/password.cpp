/*
 * Reads one line as a password, from standard input or from the controlling terminal with echo
 * off. The terminal's settings are kept in globals while echo is off, so that both the normal path
 * and a signal handler can put them back. Either way the line end is stripped before the password
 * is returned.
 */
#include "export/password.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>

namespace exporting {
namespace {

// The terminal as it was, put back if a signal ends the program while echo is off.
int g_tty = -1;
termios g_saved{};

extern "C" void restore_and_end(int signal_number) {
  ::tcsetattr(g_tty, TCSAFLUSH, &g_saved);
  // With the default action back, the signal raised again ends the program, and its parent sees
  // which signal ended it.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void strip_line_end(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

std::optional<std::string> from_terminal(std::string_view prompt, std::string* error) {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    *error =
        "no terminal to ask for the password on (--password-stdin reads it from standard "
        "input)";
    return std::nullopt;
  }
  termios quiet{};
  const bool is_terminal = ::tcgetattr(tty, &g_saved) == 0;
  if (is_terminal) {
    g_tty = tty;
    quiet = g_saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // ECHONL still shows the newline typed, so later output starts on a fresh line.
    quiet.c_lflag |= ECHONL;
    // The handlers go in after g_tty and g_saved are set and before echo goes off, so a signal in
    // between finds settings to restore.
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, restore_and_end);
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  (void)!::write(tty, prompt.data(), prompt.size());
  std::string line;
  char c;
  while (::read(tty, &c, 1) == 1 && c != '\n') line += c;
  if (is_terminal) {
    ::tcsetattr(tty, TCSAFLUSH, &g_saved);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, SIG_DFL);
    g_tty = -1;
  }
  ::close(tty);
  strip_line_end(line);
  return line;
}

}  // namespace

std::optional<std::string> read_password(PasswordSource source, std::string_view prompt,
                                         std::string* error) {
  if (source == PasswordSource::kTerminal) return from_terminal(prompt, error);
  std::string line;
  // A last line without a newline still counts, and an empty line gives an empty password; only
  // input that ends with nothing read is an error.
  if (!std::getline(std::cin, line) && line.empty()) {
    *error = "no password on standard input";
    return std::nullopt;
  }
  strip_line_end(line);
  return line;
}

}  // namespace exporting
