/*
 * Checks the two code page 437 mappings against each other, then against fixed pairs, so that a
 * mistake made alike in both directions still shows.
 */
#include "screen/cp437.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

TEST(Cp437, EveryPrintableByteRoundTrips) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    const auto back = cp437_from_unicode(cp437_to_unicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << "byte " << b;
    EXPECT_EQ(*back, b) << "byte " << b;
  }
}

TEST(Cp437, KnownCharacters) {
  struct Case {
    char32_t unicode;
    // An int, so that -1 can mark a character that must give no byte.
    int byte;
  } cases[] = {
      {U'A', 0x41}, {U'é', 0x82}, {U'Ñ', 0xA5}, {U'ß', 0xE1},  {U'½', 0xAB},
      {U'═', 0xCD}, {U'€', -1},   {U'\n', -1},  {U'\x7F', -1}, {U'☺', -1},
  };
  for (const auto& c : cases) {
    const auto got = cp437_from_unicode(c.unicode);
    if (c.byte < 0) {
      EXPECT_FALSE(got.has_value()) << "U+" << std::hex << int(c.unicode);
    } else {
      ASSERT_TRUE(got.has_value()) << "U+" << std::hex << int(c.unicode);
      EXPECT_EQ(*got, c.byte);
    }
  }
}

}  // namespace
}  // namespace screen
