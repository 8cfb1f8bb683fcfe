// The window module's entry points (see screen/window/module.h).

#include <SDL.h>

#include "screen/window/module.h"

extern "C" __attribute__((visibility("default"))) screen::Backend* zjmail_make_window_backend(
    const screen::WindowOptions& options) {
  return screen::make_window_backend(options).release();
}

// SDL shows a message box without being initialised, on whichever desktop it finds.
extern "C" __attribute__((visibility("default"))) int zjmail_show_error(const char* title,
                                                                       const char* text) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
