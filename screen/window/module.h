#pragma once
// The window backend lives in a module of its own, loaded only when a window is wanted, so
// that the headless and terminal runs never load the display and sound libraries behind it.

#include <memory>
#include <string>

#include "screen/window/backend.h"

namespace screen {

// The name of the module's one entry point, and its type: it makes the backend or throws
// std::runtime_error as make_window_backend does.
inline constexpr char kWindowModuleEntry[] = "zjmail_make_window_backend";
using WindowModuleEntry = Backend* (*)(const WindowOptions& options);
// And the one that shows a failure in a message box of the desktop: 0 when it was shown.
inline constexpr char kWindowErrorEntry[] = "zjmail_show_error";
using WindowErrorEntry = int (*)(const char* title, const char* text);

// The package that brings the module, named to a user who lacks it.
inline constexpr char kWindowPackage[] = "zjmail-window";

// Whether the module is there to load: it comes in a package of its own.
bool window_module_installed();

// Loads the module that stands beside the program and opens the window through it. Throws
// std::runtime_error with a one-line reason when the module or the window cannot be had.
std::unique_ptr<Backend> load_window_backend(const WindowOptions& options);

// Shows text in a message box on the desktop through the module, for a start from the desktop
// where standard error reaches no one. Waits until it is dismissed; false when the module or
// the display is not there.
bool show_error_in_window(const std::string& title, const std::string& text);

}  // namespace screen
