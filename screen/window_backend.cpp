/*
 * Answers every request for a window backend with a std::runtime_error, whatever the options.
 */
#include "screen/window_backend.h"

#include <stdexcept>

namespace screen {

std::unique_ptr<Backend> make_window_backend(const WindowOptions&) {
  throw std::runtime_error("the window backend is not built yet");
}

}  // namespace screen
