#pragma once
// A stroked face at one scale: every stroke drawn as one-pixel lines between rounded points.

#include <cstdint>

#include "screen/font.h"
#include "screen/hershey.h"

namespace screen {

class StrokeFont final : public Font {
 public:
  // `scale_milli` is the size in thousandths of a pixel per font unit. `face` must outlive this.
  StrokeFont(const StrokeFace& face, int scale_milli);

  // The face's highest ink sits at y; code page bytes outside 32-126 take a blank's room.
  void draw(Framebuffer& fb, int x, int y, std::string_view text, Colour c) const override;
  int width(std::string_view text) const override;
  int height() const override;

  int scale_milli() const { return scale_milli_; }

 private:
  // Font units to pixels, rounded to the nearest (halves away from zero).
  int pixels(int units) const;
  // The glyph for `ch`, or nothing when the face has none.
  const StrokeGlyph* glyph(std::uint8_t ch) const;
  int advance(std::uint8_t ch) const;
  void draw_glyph(Framebuffer& fb, int x, int y, const StrokeGlyph& g, int pen, Colour c) const;

  const StrokeFace& face_;
  int scale_milli_;
};

}  // namespace screen
