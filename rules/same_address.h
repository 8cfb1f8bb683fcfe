#pragma once
// The rule by which two addresses are one: equal ignoring the case of ASCII letters, every
// other byte equal. Inline and eight bytes at a time, since the lookups of sign-in and of
// recipients apply it to every record of the account file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rules {
namespace address_words {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;

// The word with each byte 'A'..'Z' made small; every other byte, those of 0x80 and above
// included, as it is. Each byte's sums stay below 0x100, so no carry crosses into the next.
constexpr std::uint64_t small_letters(std::uint64_t w) {
  const std::uint64_t low7 = w & (0x7F * kOnes);
  const std::uint64_t from_a = low7 + (0x80 - 'A') * kOnes;      // top bit: at least 'A'
  const std::uint64_t past_z = low7 + (0x80 - 'Z' - 1) * kOnes;  // top bit: beyond 'Z'
  const std::uint64_t capital = from_a & ~past_z & ~w & (0x80 * kOnes);
  return w | capital >> 2;  // 0x80 >> 2 is the bit that tells 'a' from 'A'
}

inline std::uint64_t load(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Up to 8 bytes, the rest of the word zero.
inline std::uint64_t load_short(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

constexpr bool same_words(std::uint64_t x, std::uint64_t y) {
  return x == y || small_letters(x) == small_letters(y);
}

}  // namespace address_words

inline bool same_address(std::string_view a, std::string_view b) {
  using namespace address_words;
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8) return same_words(load_short(a.data(), n), load_short(b.data(), n));
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (!same_words(load(a.data() + i), load(b.data() + i))) return false;
  // The last word ends at the end: it may cover bytes compared already.
  return same_words(load(a.data() + n - 8), load(b.data() + n - 8));
}

}  // namespace rules
