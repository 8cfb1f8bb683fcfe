/*
 * Turns a message into key bytes one code point at a time, skipping malformed input.
 */
#include "screen/web/key_codec.h"

#include "screen/cp437.h"
#include "screen/utf8.h"

namespace screen::web {

std::vector<std::uint8_t> decode_keys(std::string_view message) {
  std::vector<std::uint8_t> keys;
  for (std::size_t pos = 0; pos < message.size();) {
    // Moves pos past what it reads; the loop has no other step.
    const char32_t c = next_code_point(message, &pos);
    if (c == kNotACharacter) continue;
    if (c < 0x20) {
      keys.push_back(static_cast<std::uint8_t>(c));
    } else if (const auto byte = cp437_from_unicode(c)) {
      keys.push_back(*byte);
    }
  }
  return keys;
}

}  // namespace screen::web
