#include "screen/window/keys.h"

#include "screen/cp437.h"
#include "screen/utf8.h"

namespace screen {
namespace {

bool without_character(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_INSERT:
    case SDLK_DELETE:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
      return true;
    default:
      return key != SDLK_F11 &&
             ((key >= SDLK_F1 && key <= SDLK_F12) || (key >= SDLK_F13 && key <= SDLK_F24));
  }
}

// With Num Lock off the keypad's digits and point are arrows, Home, End, Insert, Delete and the
// Page keys; with it on they type their characters as text.
bool keypad_without_character(SDL_Keycode key, std::uint16_t modifiers) {
  if (modifiers & KMOD_NUM) return false;
  return (key >= SDLK_KP_1 && key <= SDLK_KP_9 && key != SDLK_KP_5) || key == SDLK_KP_0 ||
         key == SDLK_KP_PERIOD;
}

}  // namespace

std::vector<std::uint8_t> cp437_from_utf8(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = next_code_point(text, &pos);
    if (cp == kNotACharacter) continue;
    if (const auto byte = cp437_from_unicode(cp)) bytes.push_back(*byte);
  }
  return bytes;
}

std::optional<std::uint8_t> key_press_code(SDL_Keycode key, std::uint16_t modifiers) {
  // Ctrl+Alt is AltGr on some keyboards, which types text of its own.
  const bool ctrl = (modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT);
  if (ctrl && key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint8_t>(key - SDLK_a + 1);
  if (without_character(key) || keypad_without_character(key, modifiers)) return 0;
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
