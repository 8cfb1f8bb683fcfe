#pragma once
// Faces for outtextxy: the stroked fonts and the built-in bitmap fonts behind one interface.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "screen/framebuffer.h"

namespace screen {

// Text is code page 437 bytes.
class Font {
 public:
  virtual ~Font() = default;
  // Draws `text` with the top-left corner of its first character cell at (x, y).
  virtual void draw(Framebuffer& fb, int x, int y, std::string_view text, Colour c) const = 0;
  // Horizontal advance of `text` in pixels.
  virtual int width(std::string_view text) const = 0;
  // Height of a character cell in pixels (capitals and descenders).
  virtual int height() const = 0;
};

// The 8x8 face at size 1: font 0, font 11 and above, and the fallback for a face that cannot load.
const Font& font_8x8();

// One row of the console's 8x16 glyph for `ch`: row 0-15, bit 7 is the leftmost pixel.
std::uint8_t console_glyph_row(std::uint8_t ch, int row);

// The faces named by settextstyle, loaded from font files on first use.
class FontSet {
 public:
  // Font files are sought in these directories in order (the driver directory, then ".").
  explicit FontSet(std::vector<std::filesystem::path> search_dirs);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // Never fails: a font number without a face, or a face whose file cannot be loaded,
  // gives the 8x8 face at size 1.
  const Font& select(int font, int size);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace screen
