#include "screen/stroke_font.h"

namespace screen {

StrokeFont::StrokeFont(const StrokeFace& face, int scale_milli)
    : face_(face), scale_milli_(scale_milli) {}

int StrokeFont::pixels(int units) const {
  const int v = units * scale_milli_;
  return (v >= 0 ? v + 500 : v - 500) / 1000;
}

const StrokeGlyph* StrokeFont::glyph(std::uint8_t ch) const {
  const std::size_t index = ch - 32u;
  if (ch < 32 || ch > 126 || index >= face_.glyphs.size()) return nullptr;
  return &face_.glyphs[index];
}

int StrokeFont::advance(std::uint8_t ch) const {
  const StrokeGlyph* g = glyph(ch);
  if (!g) g = &face_.glyphs.front();
  return g->right - g->left;
}

// Points are placed from the pen position in font units, so rounding never accumulates
// along the text.
void StrokeFont::draw_glyph(Framebuffer& fb, int x, int y, const StrokeGlyph& g, int pen,
                            Colour c) const {
  for (const auto& stroke : g.strokes) {
    int last_x = 0, last_y = 0;
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      const int px = x + pixels(pen + stroke[i].x - g.left);
      const int py = y + pixels(stroke[i].y - face_.top);
      fb.line(i == 0 ? px : last_x, i == 0 ? py : last_y, px, py, c);
      last_x = px;
      last_y = py;
    }
  }
}

void StrokeFont::draw(Framebuffer& fb, int x, int y, std::string_view text, Colour c) const {
  int pen = 0;
  for (const char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (const StrokeGlyph* g = glyph(byte)) draw_glyph(fb, x, y, *g, pen, c);
    pen += advance(byte);
  }
}

int StrokeFont::width(std::string_view text) const {
  int units = 0;
  for (const char ch : text) units += advance(static_cast<std::uint8_t>(ch));
  return pixels(units);
}

int StrokeFont::height() const { return pixels(face_.bottom - face_.top) + 1; }

}  // namespace screen
