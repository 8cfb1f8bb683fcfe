/*
 * Checks the byte layout and the edges of the field coding: sign and byte order, bytes after a
 * NUL, and text that fills its field. Images are compared byte for byte, with filler that shows a
 * stray or missing write.
 */
#include "files/coding.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace files {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Coding, Fixed16IsLittleEndianAndSigned) {
  struct Case {
    std::int16_t value;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {0, 0}}, {1, {1, 0}}, {0x1234, {0x34, 0x12}}, {-1, {0xff, 0xff}}, {-32768, {0x00, 0x80}}};
  for (const Case& c : cases) {
    // The field starts at offset 1, so the filler at 0 must survive, and the integer sits at an
    // odd offset.
    Bytes image(3, 0xaa);
    put_fixed16(image, {1, 2}, c.value);
    EXPECT_EQ(Bytes(image.begin() + 1, image.end()), c.bytes) << c.value;
    EXPECT_EQ(image[0], 0xaa) << c.value;
    EXPECT_EQ(get_fixed16(image, {1, 2}), c.value) << c.value;
  }
}

TEST(Coding, PutTextZeroesAfterTheTerminator) {
  // The x and y after the NUL must not reach the image.
  const char field[5] = {'a', 'b', '\0', 'x', 'y'};
  Bytes image(5, 0xaa);
  put_text(image, {0, 5}, field, Terminator::kRequired);
  EXPECT_EQ(image, (Bytes{'a', 'b', 0, 0, 0}));
}

TEST(Coding, FullFieldKeepsATerminatorOnlyWhenRequired) {
  const char full[4] = {'a', 'b', 'c', 'd'};
  Bytes image(4);
  put_text(image, {0, 4}, full, Terminator::kRequired);
  EXPECT_EQ(image, (Bytes{'a', 'b', 'c', 0}));
  put_text(image, {0, 4}, full, Terminator::kOptional);
  EXPECT_EQ(image, (Bytes{'a', 'b', 'c', 'd'}));
}

TEST(Coding, GetTextEndsUnterminatedTextInsideTheField) {
  // The 0xff lies before the field. The 0xfe is its last byte, lost to the terminator when one is
  // required and kept when it is optional.
  const Bytes image = {0xff, 'a', 'b', 'c', 0xfe};
  std::array<char, 4> text{};
  get_text(text, image, {1, 4}, Terminator::kRequired);
  EXPECT_EQ(text, (std::array<char, 4>{'a', 'b', 'c', '\0'}));
  get_text(text, image, {1, 4}, Terminator::kOptional);
  EXPECT_EQ(text, (std::array<char, 4>{'a', 'b', 'c', '\xfe'}));
}

}  // namespace
}  // namespace files
