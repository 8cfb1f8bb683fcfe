#pragma once
// Text looked at eight bytes at a time: a word read from anywhere, and the bytes of it that are
// of a kind marked by their top bit. Every mark is exact for its byte (nothing carries from
// one byte into the next), so the first mark is the first such byte in the text.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace exporting::byte_words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

inline std::uint64_t word_at(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// The bytes of the word that are `c`.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char c) {
  const std::uint64_t x = word ^ (static_cast<std::uint8_t>(c) * kOnes);
  return ~(((x & ~kHigh) + ~kHigh) | x) & kHigh;
}

// The bytes of the word outside printable ASCII (0x20-0x7E).
constexpr std::uint64_t unprintable(std::uint64_t word) {
  const std::uint64_t low = word & ~kHigh;
  const std::uint64_t below = ~(low + (0x80 - 0x20) * kOnes);  // under 0x20 (top bit ignored)
  const std::uint64_t above = low + (0x80 - 0x7F) * kOnes;     // 0x7F or over (same)
  return (below | above | word) & kHigh;
}

// Which byte of the word, in text order, is the first marked; `marks` is not 0.
constexpr std::size_t first_marked(std::uint64_t marks) {
  const int bits = std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                              : std::countl_zero(marks);
  return static_cast<std::size_t>(bits) / 8;
}

// How many of the `width` bytes at `text` come before the first NUL; `width` when none is.
inline std::size_t up_to_nul(const char* text, std::size_t width) {
  if (width < 8) return static_cast<std::size_t>(std::find(text, text + width, '\0') - text);
  std::size_t at = 0;
  for (;; at += 8) {
    at = std::min(at, width - 8);  // the last word ends at the end, over bytes looked at already
    if (const std::uint64_t nul = bytes_equal(word_at(text + at), '\0'); nul != 0)
      return at + first_marked(nul);
    if (at + 8 == width) return width;
  }
}

}  // namespace exporting::byte_words
