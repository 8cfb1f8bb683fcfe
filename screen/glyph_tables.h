#pragma once
// The built-in bitmap glyphs in code page 437 order, one byte a row, bit 7 the leftmost pixel.
// Their definitions are generated at build time from the console fonts (tools/psf2cpp.cpp).

#include <array>
#include <cstdint>

namespace screen {

using Glyph8x8 = std::array<std::uint8_t, 8>;
using Glyph8x16 = std::array<std::uint8_t, 16>;

extern const std::array<Glyph8x8, 256> kGlyphs8x8;
extern const std::array<Glyph8x16, 256> kGlyphs8x16;

}  // namespace screen
