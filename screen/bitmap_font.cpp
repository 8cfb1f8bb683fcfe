// The built-in bitmap faces: the 8x8 face of outtextxy and the console's 8x16 glyphs.

#include <cassert>

#include "screen/font.h"
#include "screen/glyph_tables.h"

namespace screen {
namespace {

class Font8x8 final : public Font {
 public:
  // Only set bits are drawn: text leaves what is under it showing.
  void draw(Framebuffer& fb, int x, int y, std::string_view text, Colour c) const override {
    for (const char ch : text) {
      const Glyph8x8& glyph = kGlyphs8x8[static_cast<std::uint8_t>(ch)];
      for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
          if (glyph[row] & (0x80 >> col)) fb.put_pixel(x + col, y + row, c);
      x += 8;
    }
  }
  int width(std::string_view text) const override { return 8 * static_cast<int>(text.size()); }
  int height() const override { return 8; }
};

}  // namespace

const Font& font_8x8() {
  static const Font8x8 font;
  return font;
}

std::uint8_t console_glyph_row(std::uint8_t ch, int row) {
  assert(row >= 0 && row < 16);
  return kGlyphs8x16[ch][row];
}

}  // namespace screen
