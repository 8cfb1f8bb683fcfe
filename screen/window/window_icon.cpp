/*
 * Turns the icon's palette indexes into 32-bit ARGB pixels and hands them to SDL as the window's
 * icon.
 */
#include "screen/window/window_icon.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "screen/palette.h"

namespace screen {

void set_window_icon(SDL_Window* window, const Icon& icon) {
  if (icon.size <= 0) return;
  std::vector<std::uint32_t> argb(icon.pixels.size());
  for (std::size_t i = 0; i < argb.size(); ++i) {
    if (icon.pixels[i] == kClear) continue;  // stays 0: transparent
    // The mask keeps the index within 0 to 15.
    const Rgb c = kPalette[icon.pixels[i] & 0x0F];
    argb[i] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
  }
  // The surface borrows argb's memory instead of copying it, so argb must outlive the surface. The
  // pitch is in bytes, four to a pixel.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      argb.data(), icon.size, icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;  // the window works without its icon
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace screen
