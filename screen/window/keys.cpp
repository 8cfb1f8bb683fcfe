#include "screen/window/keys.h"

#include "screen/cp437.h"

namespace screen {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the character starting at text[*pos] and moves *pos past it; a malformed sequence
// gives kInvalid and moves past its first byte only, so decoding picks up again at once.
char32_t next_code_point(std::string_view text, std::size_t* pos) {
  const auto lead = static_cast<unsigned char>(text[*pos]);
  ++*pos;
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead > 0xF4 || *pos + extra > text.size()) return kInvalid;
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto byte = static_cast<unsigned char>(text[*pos + i]);
    if (!is_continuation(byte)) return kInvalid;
    cp = (cp << 6) | (byte & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  *pos += extra;
  return cp;
}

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
    if (cp == kInvalid) continue;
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
