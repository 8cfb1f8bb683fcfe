#include "screen/window/keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace screen {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(WindowKeys, TypedTextBecomesCodePage437) {
  struct Case {
    const char* name;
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

TEST(WindowKeys, ControlKeys) {
  struct Case {
    SDL_Keycode key;
    std::optional<std::uint8_t> code;
  } cases[] = {
      {SDLK_RETURN, 13},           {SDLK_KP_ENTER, 13},
      {SDLK_BACKSPACE, 8},         {SDLK_TAB, 9},
      {SDLK_ESCAPE, 27},           {SDLK_a, std::nullopt},
      {SDLK_SPACE, std::nullopt},  {SDLK_F11, std::nullopt},
      {SDLK_LSHIFT, std::nullopt}, {SDLK_DELETE, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(control_key_code(c.key), c.code) << SDL_GetKeyName(c.key);
}

}  // namespace
}  // namespace screen
