#pragma once
// The program in a window of its own.

#include <memory>

#include "screen/backend.h"
#include "screen/icon.h"

namespace screen {

struct WindowOptions {
  double delay_scale = 1.0;  // ZJMAIL_DELAY_SCALE: real delays are ms * delay_scale
  Icon icon;                 // the window's icon; none when empty
  // ZJMAIL_RENDERER=accelerated: the system's accelerated renderer. By default the picture is
  // scaled in software, which for one 640x480 picture costs less than starting a GPU driver
  // (on a machine without a GPU, a software GL with a thread per core).
  bool accelerated = false;
};

// Opens the window, sized to the largest whole multiple of 640x480 that fits the desktop.
// One window at a time. Throws std::runtime_error with a one-line reason when no display can
// be opened. Closing the window ends a wait with ExitRequest{1}, Ctrl+C typed in it with
// ExitRequest{130} as in a terminal, a signal with ExitRequest{interrupt_status()}.
std::unique_ptr<Backend> make_window_backend(const WindowOptions& options);

}  // namespace screen
