#pragma once
// Where on the screen something passes, one bit a pixel, so that runs of set pixels are found a
// word at a time rather than a pixel at a time.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace screen {

// One bit a pixel for `kLines` lines of `kLength` pixels each, each line in whole words of its
// own. Bits past kLength stay clear.
template <int kLines, int kLength>
class PixelBits {
 public:
  PixelBits() : words_(kLines * kWords, 0) {}
  void clear() { std::fill(words_.begin(), words_.end(), 0); }
  bool test(int line, int i) const { return words_[line * kWords + i / 64] >> (i % 64) & 1; }
  void set(int line, int i) { words_[line * kWords + i / 64] |= std::uint64_t{1} << (i % 64); }
  // Bits `from` to `to` of the line, both included.
  void set(int line, int from, int to) { change(line, from, to, true); }
  void clear(int line, int from, int to) { change(line, from, to, false); }
  // The first set (or clear) bit of the line at `from` or after it; kLength when there is none.
  int next_set(int line, int from) const { return next(line, from, 0); }
  int next_clear(int line, int from) const { return next(line, from, ~std::uint64_t{0}); }

 private:
  static constexpr int kWords = (kLength + 63) / 64;

  void change(int line, int from, int to, bool on) {
    for (int word = from / 64; word <= to / 64; ++word) {
      const int first = std::max(from, word * 64) % 64, last = std::min(to, word * 64 + 63) % 64;
      const std::uint64_t mask = (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first);
      std::uint64_t& w = words_[line * kWords + word];
      w = on ? w | mask : w & ~mask;
    }
  }
  int next(int line, int from, std::uint64_t flip) const {
    if (from >= kLength) return kLength;
    const std::uint64_t* words = &words_[line * kWords];
    int word = from / 64;
    std::uint64_t bits = (words[word] ^ flip) & (~std::uint64_t{0} << (from % 64));
    while (bits == 0) {
      if (++word == kWords) return kLength;
      bits = words[word] ^ flip;
    }
    return std::min(kLength, word * 64 + std::countr_zero(bits));
  }

  std::vector<std::uint64_t> words_;
};

}  // namespace screen
