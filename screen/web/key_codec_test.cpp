/*
 * Checks decode_keys against a table of messages and the exact key bytes each must give, including
 * characters that are dropped without disturbing their neighbours.
 */
#include "screen/web/key_codec.h"

#include <gtest/gtest.h>

namespace screen::web {
namespace {

TEST(KeyCodec, KeysAsTheWindowsKeyboardGivesThem) {
  const struct {
    const char* name;
    // A std::string carries its own length, so the message of a single zero byte is not taken for
    // an empty one.
    std::string message;
    std::vector<std::uint8_t> keys;
  } cases[] = {
      {"letters", "ab", {'a', 'b'}},
      {"Enter, Backspace, Tab, Escape", "\r\b\t\x1b", {13, 8, 9, 27}},
      {"Ctrl+A and Ctrl+Z", "\x01\x1a", {1, 26}},
      {"a key without a character", std::string(1, '\0'), {0}},
      {"code page 437 letters", "\xc3\xa9\xc3\x9f", {0x82, 0xE1}},  // é ß
      {"a box-drawing character", "\xe2\x95\x90", {0xCD}},          // ═
      {"a character the code page lacks",
       "a\xe2\x82\xac"
       "b",
       {'a', 'b'}},  // €
      {"malformed bytes",
       "a\xff\xc3"
       "b",
       {'a', 'b'}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_keys(c.message), c.keys) << c.name;
}

}  // namespace
}  // namespace screen::web
