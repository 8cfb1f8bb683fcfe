// The window module's entry point (see screen/window/module.h).

#include "screen/window/module.h"

extern "C" __attribute__((visibility("default"))) screen::Backend* zjmail_make_window_backend(
    const screen::WindowOptions& options) {
  return screen::make_window_backend(options).release();
}
