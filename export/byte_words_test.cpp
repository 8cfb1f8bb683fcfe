#include "export/byte_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace exporting::byte_words {
namespace {

// Whether byte `i` of the word, in text order, is marked.
bool marked(std::uint64_t marks, std::size_t i) {
  const std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (7 - i);
  return (marks >> shift & 0x80) != 0;
}

// A mark must be exact for its byte whatever its neighbours are: a carry or a borrow from one
// byte into the next would mark a byte that is not of its kind, or hide one that is.
TEST(ByteWords, EachByteIsMarkedForItselfWhateverItsNeighbours) {
  std::string first_wrong;
  for (const unsigned char neighbour : {0x00, 0x01, 0x1F, 0x20, 0x3F, 0x7E, 0x7F, 0x80, 0xFF}) {
    for (int b = 0; b < 256; ++b) {
      for (std::size_t place = 0; place < 8; ++place) {
        unsigned char bytes[8];
        std::fill(bytes, bytes + 8, neighbour);
        bytes[place] = static_cast<unsigned char>(b);
        const std::uint64_t word = word_at(reinterpret_cast<const char*>(bytes));
        const std::uint64_t nul = bytes_equal(word, '\0'), mark = bytes_equal(word, '?');
        const std::uint64_t other = unprintable(word);
        for (std::size_t i = 0; i < 8 && first_wrong.empty(); ++i) {
          const unsigned char c = bytes[i];
          if (marked(nul, i) != (c == 0) || marked(mark, i) != (c == '?') ||
              marked(other, i) != (c < 0x20 || c > 0x7E))
            first_wrong = "byte " + std::to_string(b) + " at " + std::to_string(place) + " among " +
                          std::to_string(neighbour) + ": byte " + std::to_string(i);
        }
      }
    }
  }
  EXPECT_EQ(first_wrong, "");
}

// The length of a field's text for a NUL at every place of it, or none, in widths shorter than
// a word, a word long, and long enough that the last word overlaps the one before.
TEST(ByteWords, TextEndsAtTheFirstNul) {
  for (const std::size_t width : {1u, 7u, 8u, 9u, 16u, 22u, 29u, 49u, 254u}) {
    for (std::size_t nul = 0; nul <= width; ++nul) {
      std::string field(width, 'x');
      if (nul < width) field[nul] = '\0';
      if (nul + 1 < width) field[width - 1] = '\0';  // a later NUL changes nothing
      EXPECT_EQ(up_to_nul(field.data(), width), nul) << "width " << width;
    }
  }
}

}  // namespace
}  // namespace exporting::byte_words
