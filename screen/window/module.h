#pragma once
// The window backend lives in a module of its own, loaded only when a window is wanted, so
// that the headless and terminal runs never load the display and sound libraries behind it.

#include <memory>

#include "screen/window/backend.h"

namespace screen {

// The name of the module's one entry point, and its type: it makes the backend or throws
// std::runtime_error as make_window_backend does.
inline constexpr char kWindowModuleEntry[] = "zjmail_make_window_backend";
using WindowModuleEntry = Backend* (*)(const WindowOptions& options);

// Loads the module that stands beside the program and opens the window through it. Throws
// std::runtime_error with a one-line reason when the module or the window cannot be had.
std::unique_ptr<Backend> load_window_backend(const WindowOptions& options);

}  // namespace screen
