#pragma once
// Code page 437, the system's character set, and its mapping to Unicode.

#include <cstdint>
#include <optional>

namespace screen {

char32_t cp437_to_unicode(std::uint8_t byte);
// The byte for a Unicode character, or nothing when code page 437 lacks it.
std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point);

}  // namespace screen
