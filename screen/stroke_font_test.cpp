/*
 * Checks StrokeFont by drawing on a blank framebuffer and measuring the ink left there. The
 * fixture face has two glyphs, which makes positions easy to work out by hand; the last test uses
 * the installed faces instead.
 */
#include "screen/stroke_font.h"

#include <gtest/gtest.h>

#include <string>

namespace screen {
namespace {

// The blank (advance 16) and '!', a stroke 20 units tall, 4 units right of its left bound.
constexpr const char* kFixture =
    "12345  1JZ\n"
    "12345  3NVRFRZ\n";

struct Ink {
  int left = Framebuffer::kWidth, top = Framebuffer::kHeight, right = -1, bottom = -1, pixels = 0;
};

// A blank picture leaves pixels at 0 and right and bottom at -1.
Ink ink_of(const Framebuffer& fb) {
  Ink ink;
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      if (fb.at(x, y) == kBlack) continue;
      // The braces read the old bounds before the assignment replaces them.
      ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
             std::max(ink.bottom, y), ink.pixels + 1};
    }
  return ink;
}

class StrokeFontTest : public testing::Test {
 protected:
  // Each font below keeps a reference to this face, so it has to live as long as the test.
  StrokeFace face_ = *parse_jhf(kFixture);
  Framebuffer fb_;
};

// The stroke is at unit 0 and the left bound at -4, hence column 100 + 4. It runs from unit -12 to
// 8, which covers rows 50 to 70.
TEST_F(StrokeFontTest, CellTopIsTheFacesHighestInk) {
  const StrokeFont font(face_, 1000);
  font.draw(fb_, 100, 50, "!", kWhite);
  const Ink ink = ink_of(fb_);
  EXPECT_EQ(ink.left, 104);
  EXPECT_EQ(ink.right, 104);
  EXPECT_EQ(ink.top, 50);
  EXPECT_EQ(ink.bottom, 70);
  EXPECT_EQ(ink.pixels, 21);
  EXPECT_EQ(font.height(), 21);
}

// Rounding each advance on its own would put the strokes at 105, 115 and 125.
TEST_F(StrokeFontTest, PointsAreRoundedFromThePenPositionInFontUnits) {
  // The pen stands at 0, 8 and 16 units, so the strokes lie at 4, 12 and 20. Times 1.3 that is
  // 5.2, 15.6 and 26, rounded to 5, 16 and 26.
  const StrokeFont font(face_, 1300);
  font.draw(fb_, 100, 50, "!!!", kWhite);
  for (const int x : {105, 116, 126}) EXPECT_EQ(fb_.at(x, 60), kWhite) << "stroke at " << x;
  EXPECT_EQ(ink_of(fb_).pixels, 3 * 27);
  EXPECT_EQ(font.width("!!!"), 31);
  EXPECT_EQ(font.height(), 27);
}

TEST_F(StrokeFontTest, CharactersWithoutAGlyphTakeABlanksRoom) {
  const StrokeFont font(face_, 1000);
  // "A" is printable but past the fixture's two glyphs; the others fall outside 32-126. Each takes
  // the blank's 16 units, and "!" adds 8.
  for (const std::string text : {"A", "\x82", "\x07", "\x7F"}) {
    font.draw(fb_, 100, 50, text, kWhite);
    EXPECT_EQ(ink_of(fb_).pixels, 0) << int(static_cast<unsigned char>(text[0]));
    EXPECT_EQ(font.width(text + "!"), 24) << int(static_cast<unsigned char>(text[0]));
  }
}

// Every printable character of the installed faces stays inside its cell vertically.
TEST(StrokeFontFaces, InkStaysInsideTheCell) {
  for (const char* name : {"rowmans.jhf", "scriptc.jhf", "futuram.jhf"}) {
    const auto face = load_jhf(std::filesystem::path("/usr/share/hershey-fonts") / name);
    ASSERT_TRUE(face.has_value()) << name;
    const StrokeFont font(*face, 2500);
    for (int ch = 33; ch < 127; ++ch) {
      Framebuffer fb;
      font.draw(fb, 200, 100, std::string(1, static_cast<char>(ch)), kWhite);
      const Ink ink = ink_of(fb);
      EXPECT_GE(ink.top, 100) << name << " '" << char(ch) << "'";
      EXPECT_LT(ink.bottom, 100 + font.height()) << name << " '" << char(ch) << "'";
    }
  }
}

}  // namespace
}  // namespace screen
