/*
 * Checks the UTF-8 encoder and decoder against tables of bytes, then the trace's text field
 * against both. Well-formed cases are converted in both directions. Malformed ones are decoded
 * once as a single step, to see how far the position moves, and once as a whole string, to see
 * what survives.
 */
#include "screen/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "screen/trace.h"

namespace screen {
namespace {

// The neighbours 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and 0x10000 stand on either side of the
// points where one more byte is needed.
TEST(Utf8, EachCodePointHasItsShortestFormBothWays) {
  const struct {
    char32_t code_point;
    // The entry for U+0000 needs an explicit length, since a view made from the bare literal would
    // stop at the NUL and be empty.
    std::string_view bytes;
  } cases[] = {
      {U'\0', std::string_view("\0", 1)},
      {U'A', "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0xFF, "\xC3\xBF"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2550, "\xE2\x95\x90"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_utf8(out, c.code_point);
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<std::uint32_t>(c.code_point);
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(c.bytes, &pos), c.code_point)
        << std::hex << static_cast<std::uint32_t>(c.code_point);
    EXPECT_EQ(pos, c.bytes.size()) << std::hex << static_cast<std::uint32_t>(c.code_point);
  }
}

TEST(Utf8, AMalformedSequenceCostsItsFirstByteOnly) {
  const struct {
    const char* name;
    std::string_view bytes;
    std::u32string kept;
  } cases[] = {
      {"stray continuation", "\x80x", U"x"},
      {"truncated at the end", "\xE2\x95", U""},
      {"lead byte then ascii", "\xC3y", U"y"},
      {"overlong", "\xC1\x81z", U"z"},
      {"overlong three bytes", "\xE0\x80\xAF", U""},
      {"surrogate", "\xED\xA0\x80", U""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U""},
      {"lead beyond F4", "\xF5\x80", U""},
      {"a good one after a bad one", "\xC3\xC3\xA9", U"\u00E9"},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    EXPECT_EQ(next_code_point(c.bytes, &pos), kNotACharacter) << c.name;
    EXPECT_EQ(pos, 1u) << c.name;
    // Decoding resumes at the second byte. For E0 80 AF, E0 is dropped as overlong, then 80 and AF
    // each fail as stray continuations, so nothing is kept.
    EXPECT_EQ(code_points(c.bytes), c.kept) << c.name;
  }
}

// The trace writes each byte of the program's text as the character of that number.
TEST(Utf8, TheTraceWritesEveryByteAsTheCharacterOfItsNumber) {
  std::string bytes;
  std::u32string characters;
  for (int b = 0; b < 256; ++b) {
    bytes += static_cast<char>(b);
    characters += static_cast<char32_t>(b);
  }
  const std::string field = Trace::text_field(bytes);
  EXPECT_EQ(field, utf8_from(characters));
  // Bytes 0 to 127 take one byte each and 128 to 255 take two, 384 in all.
  EXPECT_EQ(field.size(), 128u + 2 * 128);
  EXPECT_EQ(code_points(field), characters);
}

}  // namespace
}  // namespace screen
