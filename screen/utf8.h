#pragma once
// UTF-8, the one codec of the screen layer: the terminal's output, the window's typed text,
// the trace's text fields and the tests' reading of captures all go through it.

#include <cstddef>
#include <string>
#include <string_view>

namespace screen {

// What decoding gives for a malformed sequence.
inline constexpr char32_t kNotACharacter = 0xFFFFFFFF;

// Appends `c` (a code point up to U+10FFFF) as one to four bytes.
void append_utf8(std::string& out, char32_t c);
std::string utf8_from(std::u32string_view text);

// Decodes the character starting at text[*pos] and moves *pos past it. A malformed sequence
// (a stray or missing continuation, an overlong form, a surrogate, beyond U+10FFFF) gives
// kNotACharacter and moves past its first byte only, so decoding picks up again at once.
char32_t next_code_point(std::string_view text, std::size_t* pos);
// Every well-formed character of `text`, malformed bytes left out.
std::u32string code_points(std::string_view text);

}  // namespace screen
