/*
 * Feeds key_code one input of each kind and compares the code it returns, with special care for
 * the keys that arrive in more than one form, such as Enter and Backspace.
 */
#include "screen/terminal/keys.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

using Kind = cursesw::Input::Kind;

TEST(TerminalKeys, InputBecomesTheSystemsKeyCodes) {
  struct Case {
    const char* name;
    cursesw::Input input;
    std::optional<int> code;
  } cases[] = {
      {"letter", {Kind::kCharacter, U'a'}, 'a'},
      {"line feed", {Kind::kCharacter, U'\n'}, 13},
      {"carriage return", {Kind::kCharacter, U'\r'}, 13},
      {"keypad Enter", {Kind::kEnter}, 13},
      {"DEL", {Kind::kCharacter, 0x7F}, 8},
      {"Ctrl+H", {Kind::kCharacter, U'\b'}, 8},
      {"Backspace key", {Kind::kBackspace}, 8},
      {"Tab", {Kind::kCharacter, U'\t'}, 9},
      {"Escape", {Kind::kCharacter, 27}, 27},
      {"Ctrl+A", {Kind::kCharacter, 1}, 1},
      {"NUL", {Kind::kCharacter, 0}, std::nullopt},
      {"accent in code page 437", {Kind::kCharacter, U'é'}, 0x82},
      {"box drawing", {Kind::kCharacter, U'═'}, 0xCD},
      {"outside code page 437", {Kind::kCharacter, U'€'}, std::nullopt},
      {"arrow, function key, Home and the like", {Kind::kNoCharacterKey}, 0},
      {"mouse and other events", {Kind::kOtherKey}, std::nullopt},
      {"resize", {Kind::kResize}, std::nullopt},
      {"timeout", {Kind::kNothing}, std::nullopt},
  };
  // The optionals are compared whole, so a code of 0 and no code stay distinct: an arrow must give
  // 0, which still counts as a key press, while a resize or a timeout must give nothing.
  for (const Case& c : cases) EXPECT_EQ(key_code(c.input), c.code) << c.name;
}

}  // namespace
}  // namespace screen
