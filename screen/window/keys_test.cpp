/*
 * Checks the two translations of keyboard input with tables of cases: typed UTF-8 text goes
 * through cp437_from_utf8, key presses through key_press_code. The tables also hold the line
 * between the two: a key whose character arrives as text, such as a plain letter or a keypad digit
 * with Num Lock on, must give no key press code, or one press could count twice. A failed case is
 * reported with its name or key, and the loop goes on to the next.
 */
#include "screen/window/keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace screen {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bad input may cost only its own bytes: after the stray 0x80, the lone 0xC3 or the overlong 0xC1
// 0x81, the letter that follows must still come out.
TEST(WindowKeys, TypedTextBecomesCodePage437) {
  struct Case {
    const char* name;
    // A \x escape takes in every hex digit after it, so a literal is split where the next
    // character is one: "\xAC" "b" in one piece would read as the single escape \xACb. The x after
    // \x80 is no hex digit and needs no split.
    std::string_view utf8;
    Bytes cp437;
  } cases[] = {
      {"ascii", "Hi 2!", {'H', 'i', ' ', '2', '!'}},
      {"two-byte letters", "\xC3\xA9\xC3\x91", {0x82, 0xA5}},  // é Ñ
      {"three-byte box drawing", "\xE2\x95\x90", {0xCD}},      // ═
      {"missing from the code page",
       "a\xE2\x82\xAC"
       "b",
       {'a', 'b'}},  // € dropped
      {"four-byte emoji dropped", "\xF0\x9F\x98\x80x", {'x'}},
      {"control characters dropped",
       "\t\r\n\x1B\x7F"
       "a",
       {'a'}},
      {"stray continuation byte",
       "\x80"
       "a",
       {'a'}},
      {"truncated sequence", "a\xC3", {'a'}},
      {"lead byte then ascii",
       "\xC3"
       "a",
       {'a'}},
      {"overlong encoding of A",
       "\xC1\x81"
       "b",
       {'b'}},
      {"surrogate",
       "\xED\xA0\x80"
       "c",
       {'c'}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_from_utf8(c.utf8), c.cp437) << c.name;
}

// The modifiers matter only where a rule reads them: Left stays 0 with Num Lock on because it is
// not a keypad key, and Shift does not change Ctrl+Z, which is 'z' - 'a' + 1 = 26.
TEST(WindowKeys, KeyPressesThatTypeNoText) {
  constexpr std::uint16_t kNone = KMOD_NONE, kNumLock = KMOD_NUM;
  struct Case {
    SDL_Keycode key;
    std::uint16_t modifiers;
    // 0 and nullopt are different answers: 0 is a key press without a character, nullopt is no key
    // press at all.
    std::optional<std::uint8_t> code;
  } cases[] = {
      {SDLK_RETURN, kNone, 13},
      {SDLK_KP_ENTER, kNone, 13},
      {SDLK_BACKSPACE, kNone, 8},
      {SDLK_TAB, kNone, 9},
      {SDLK_ESCAPE, kNone, 27},
      // Keys without a character are key presses with the code 0.
      {SDLK_UP, kNone, 0},
      {SDLK_LEFT, kNumLock, 0},
      {SDLK_F1, kNone, 0},
      {SDLK_F12, kNone, 0},
      {SDLK_F13, kNone, 0},
      {SDLK_HOME, kNone, 0},
      {SDLK_END, kNone, 0},
      {SDLK_INSERT, kNone, 0},
      {SDLK_DELETE, kNone, 0},
      {SDLK_PAGEUP, kNone, 0},
      {SDLK_PAGEDOWN, KMOD_SHIFT, 0},
      {SDLK_RIGHT, KMOD_LCTRL, 0},
      {SDLK_KP_8, kNone, 0},  // the keypad's Up with Num Lock off
      {SDLK_KP_PERIOD, kNone, 0},
      {SDLK_KP_8, kNumLock, std::nullopt},  // an 8, typed as text
      {SDLK_F11, kNone, std::nullopt},      // full screen
      // Ctrl with a letter: its control code.
      {SDLK_a, KMOD_LCTRL, 1},
      {SDLK_c, KMOD_RCTRL, 3},
      {SDLK_z, KMOD_LCTRL | KMOD_SHIFT, 26},
      {SDLK_a, KMOD_LCTRL | KMOD_RALT, std::nullopt},  // AltGr on some keyboards
      {SDLK_1, KMOD_LCTRL, std::nullopt},
      // Printable keys arrive as text; modifiers are no key presses.
      {SDLK_a, kNone, std::nullopt},
      {SDLK_SPACE, kNone, std::nullopt},
      {SDLK_LSHIFT, kNone, std::nullopt},
      {SDLK_LCTRL, KMOD_LCTRL, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_press_code(c.key, c.modifiers), c.code)
        << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
}

}  // namespace
}  // namespace screen
