/*
 * Holds the built-in glyphs against the console font files installed on the machine, and checks by
 * shape those the files lack. PsfFile unpacks a font and maps Unicode characters to its glyphs;
 * drawn_8x8 and console_rows bring the built-in glyphs into the same form, one byte per row with
 * the leftmost pixel in the top bit, so that whole glyphs compare as vectors. Only the comparison
 * with the files needs them installed.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/font.h"

namespace screen {
namespace {

// The console font files read straight from disk, to hold the built-in tables against.
class PsfFile {
 public:
  explicit PsfFile(const char* name) {
    const std::string path = std::string("/usr/share/consolefonts/") + name;
    gzFile in = gzopen(path.c_str(), "rb");
    // A font that cannot be opened leaves the map empty, so glyph() finds nothing and the test's
    // first assertion fails.
    if (!in) return;
    unsigned char buffer[4096];
    for (int n; (n = gzread(in, buffer, sizeof buffer)) > 0;)
      bytes_.append(reinterpret_cast<char*>(buffer), n);
    gzclose(in);
    // The last of the 4 header bytes is the glyph size in bytes, which is its height as rows are
    // one byte wide.
    height_ = static_cast<std::uint8_t>(bytes_.at(3));
    bool in_sequence = false;  // combined code points name no single character
    // The Unicode table follows the 512 bitmaps: with 16 rows it starts at 4 + 8192 = 8196.
    std::size_t at = 4 + 512 * height_;
    for (int glyph = 0; glyph < 512 && at + 1 < bytes_.size(); at += 2) {
      const unsigned v = byte(at) | byte(at + 1) << 8;
      if (v == 0xFFFF) ++glyph;
      // 0xFFFE opens a sequence that lasts until the next 0xFFFE or the glyph's closing 0xFFFF;
      // code points inside it are skipped.
      if (v >= 0xFFFE) in_sequence = v == 0xFFFE;
      // emplace keeps the first glyph when a code point is listed twice.
      if (v < 0xFFFE && !in_sequence) glyph_of_.emplace(v, glyph);
    }
  }

  // The rows of the glyph for `c`, or nothing when the file has none.
  std::optional<std::vector<std::uint8_t>> glyph(char32_t c) const {
    const auto it = glyph_of_.find(c);
    if (it == glyph_of_.end()) return std::nullopt;
    std::vector<std::uint8_t> rows;
    for (int r = 0; r < height_; ++r) rows.push_back(byte(4 + it->second * height_ + r));
    return rows;
  }

 private:
  std::uint8_t byte(std::size_t at) const { return static_cast<std::uint8_t>(bytes_.at(at)); }

  std::string bytes_;
  int height_ = 0;
  std::map<char32_t, int> glyph_of_;
};

std::vector<std::uint8_t> drawn_8x8(std::uint8_t ch) {
  Framebuffer fb;
  // Reads the glyph back from the pixels, as the 8x8 table is reached only by drawing; this needs
  // a new framebuffer to hold no white here.
  font_8x8().draw(fb, 16, 24, std::string(1, static_cast<char>(ch)), kWhite);
  std::vector<std::uint8_t> rows(8);
  for (int r = 0; r < 8; ++r)
    for (int col = 0; col < 8; ++col)
      if (fb.at(16 + col, 24 + r) == kWhite) rows[r] |= 0x80 >> col;
  return rows;
}

std::vector<std::uint8_t> console_rows(std::uint8_t ch) {
  std::vector<std::uint8_t> rows;
  for (int r = 0; r < 16; ++r) rows.push_back(console_glyph_row(ch, r));
  return rows;
}

bool empty(const std::vector<std::uint8_t>& rows) {
  for (const auto row : rows)
    if (row) return false;
  return true;
}

// Letters, a symbol of the low bytes, an accented letter, a shade and a line-drawing piece.
TEST(BitmapFonts, GlyphsAreTheFilesInCodePageOrder) {
  const PsfFile small("Uni2-VGA8.psf.gz"), large("Uni2-VGA16.psf.gz");
  for (const int ch : {0x41, 0x67, 0x7E, 0x04, 0x82, 0xB0, 0xC5, 0xE6}) {
    const char32_t c = cp437_to_unicode(ch);
    // Must stop the test on failure, since the lines below dereference both optionals.
    ASSERT_TRUE(small.glyph(c) && large.glyph(c)) << "byte " << ch;
    EXPECT_EQ(drawn_8x8(ch), *small.glyph(c)) << "8x8, byte " << ch;
    EXPECT_EQ(console_rows(ch), *large.glyph(c)) << "8x16, byte " << ch;
  }
  // The pointer of byte 0x10 is in the files only under a near-identical code point.
  ASSERT_FALSE(small.glyph(cp437_to_unicode(0x10)));
  EXPECT_EQ(drawn_8x8(0x10), *small.glyph(U'\u25B6'));
}

TEST(BitmapFonts, CharactersTheFilesLackStillShow) {
  for (const int ch : {0x9E, 0xA9, 0xEC, 0xEF, 0xF0})
    EXPECT_FALSE(empty(drawn_8x8(ch))) << "8x8, byte " << ch;
  for (const int ch : {0x7F, 0xB2, 0xDC, 0xDD, 0xDE, 0xDF})
    EXPECT_FALSE(empty(console_rows(ch))) << "8x16, byte " << ch;
  EXPECT_TRUE(empty(drawn_8x8(0))) << "byte 0 has no symbol";
}

TEST(BitmapFonts, BlockElementsFillTheirHalfOfTheCell) {
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(console_glyph_row(0xDC, r), r < 8 ? 0x00 : 0xFF) << "lower half, row " << r;
    EXPECT_EQ(console_glyph_row(0xDF, r), r < 8 ? 0xFF : 0x00) << "upper half, row " << r;
    EXPECT_EQ(console_glyph_row(0xDD, r), 0xF0) << "left half, row " << r;
    EXPECT_EQ(console_glyph_row(0xDE, r), 0x0F) << "right half, row " << r;
    // ~ works on an int, so the cast cuts the result back to one byte: a light row of 0x22 would
    // ask for 0xDD.
    EXPECT_EQ(console_glyph_row(0xB2, r), static_cast<std::uint8_t>(~console_glyph_row(0xB0, r)))
        << "dark shade, row " << r;
  }
}

TEST(BitmapFonts, EightByEightDrawsOnlyItsInkAndAdvancesEightPixels) {
  Framebuffer fb;
  fb.bar(0, 0, 100, 20, kBlue);
  font_8x8().draw(fb, 10, 5, "AA", kWhite);
  EXPECT_EQ(fb.at(10, 5), kBlue) << "a clear pixel of 'A' keeps what is under it";
  // The second 'A' starts at 10 + 8 = 18. Both lie wholly on the blue bar, so clear pixels compare
  // equal as well as inked ones.
  for (int r = 0; r < 8; ++r)
    for (int col = 0; col < 8; ++col)
      EXPECT_EQ(fb.at(10 + col, 5 + r), fb.at(18 + col, 5 + r)) << "row " << r << " col " << col;
  EXPECT_EQ(font_8x8().width("Sending"), 56);
  EXPECT_EQ(font_8x8().height(), 8);
}

}  // namespace
}  // namespace screen
