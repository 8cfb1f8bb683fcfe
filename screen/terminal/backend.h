#pragma once
// The program in the terminal it was started from, over SSH too: text, frames and colours in
// character cells instead of pixels.

#include <memory>

#include "screen/backend.h"

namespace screen {

struct TerminalOptions {
  double delay_scale = 1.0;  // ZJMAIL_DELAY_SCALE: real delays are ms * delay_scale
};

// Takes over the terminal until the backend is destroyed or the program ends, by whatever way.
// Throws std::runtime_error with a one-line reason when standard input and output are not a
// terminal, or the terminal cannot be used.
std::unique_ptr<Backend> make_terminal_backend(const TerminalOptions& options);

}  // namespace screen
