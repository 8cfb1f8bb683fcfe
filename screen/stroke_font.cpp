/*
 * Draws and measures text with a stroked face at a fixed scale. Drawing and measuring both sum
 * advances in font units and convert to pixels last, so a text's width agrees with where its
 * glyphs are placed.
 */
#include "screen/stroke_font.h"

namespace screen {

StrokeFont::StrokeFont(const StrokeFace& face, int scale_milli)
    : face_(face), scale_milli_(scale_milli) {}

int StrokeFont::pixels(int units) const {
  // Division truncates towards zero, so the half is added away from zero: at scale 1300, 5 units
  // give 7000 / 1000 = 7 and -5 give -7.
  const int v = units * scale_milli_;
  return (v >= 0 ? v + 500 : v - 500) / 1000;
}

const StrokeGlyph* StrokeFont::glyph(std::uint8_t ch) const {
  // Below 32 this wraps to a huge index, which the range test rejects.
  const std::size_t index = ch - 32u;
  if (ch < 32 || ch > 126 || index >= face_.glyphs.size()) return nullptr;
  return &face_.glyphs[index];
}

int StrokeFont::advance(std::uint8_t ch) const {
  const StrokeGlyph* g = glyph(ch);
  // Needs a face with at least one glyph.
  if (!g) g = &face_.glyphs.front();
  return g->right - g->left;
}

// Points are placed from the pen position in font units, so rounding never accumulates
// along the text.
void StrokeFont::draw_glyph(Framebuffer& fb, int x, int y, const StrokeGlyph& g, int pen,
                            Colour c) const {
  const auto to_x = [&](const StrokePoint& p) { return x + pixels(pen + p.x - g.left); };
  const auto to_y = [&](const StrokePoint& p) { return y + pixels(p.y - face_.top); };
  for (const auto& stroke : g.strokes) {
    fb.put_pixel(to_x(stroke.front()), to_y(stroke.front()), c);  // a stroke may be one point
    for (std::size_t i = 1; i < stroke.size(); ++i)
      fb.line(to_x(stroke[i - 1]), to_y(stroke[i - 1]), to_x(stroke[i]), to_y(stroke[i]), c);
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

// Both end rows carry ink: from -12 to 8 at scale 1000 is 21 rows.
int StrokeFont::height() const { return pixels(face_.bottom - face_.top) + 1; }

}  // namespace screen
