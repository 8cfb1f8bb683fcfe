#pragma once
// Glyphs of our own for code page 437 characters that a console font lacks or holds wrongly.

#include <cstdint>
#include <optional>
#include <vector>

using Glyph = std::vector<std::uint8_t>;  // one byte a row, bit 7 leftmost

// True where the font of that height holds another character's shape under the code point.
bool font_glyph_is_wrong(int height, int byte);
// Our glyph for `byte` at that height, or nothing when we have none.
std::optional<Glyph> own_glyph(int height, int byte);
