#include "screen/window/keys.h"

#include "screen/cp437.h"
#include "screen/utf8.h"

namespace screen {
std::vector<std::uint8_t> cp437_from_utf8(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = next_code_point(text, &pos);
    if (cp == kNotACharacter) continue;
    if (const auto byte = cp437_from_unicode(cp)) bytes.push_back(*byte);
  }
  return bytes;
}

std::optional<std::uint8_t> control_key_code(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_BACKSPACE:
    case SDLK_KP_BACKSPACE:
      return 8;
    case SDLK_TAB:
    case SDLK_KP_TAB:
      return 9;
    case SDLK_ESCAPE:
      return 27;
    default:
      return std::nullopt;
  }
}

}  // namespace screen
