#include "screen/terminal/pixel_bits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace screen {
namespace {

// Lines whose length is not a whole number of words, so that the last word has bits to spare.
constexpr int kLines = 3, kLength = 150;

// The bits as a plain array, to check the word-at-a-time answers against.
struct Model {
  std::vector<bool> bits = std::vector<bool>(kLines * kLength);
  void change(int line, int from, int to, bool on) {
    for (int i = from; i <= to; ++i) bits[line * kLength + i] = on;
  }
  int next(int line, int from, bool wanted) const {
    for (int i = from; i < kLength; ++i)
      if (bits[line * kLength + i] == wanted) return i;
    return kLength;
  }
};

void expect_same(const PixelBits<kLines, kLength>& bits, const Model& model) {
  for (int line = 0; line < kLines; ++line) {
    for (int i = 0; i <= kLength; ++i) {
      if (i < kLength) {
        ASSERT_EQ(bits.test(line, i), model.bits[line * kLength + i]) << i;
      }
      ASSERT_EQ(bits.next_set(line, i), model.next(line, i, true)) << line << " from " << i;
      ASSERT_EQ(bits.next_clear(line, i), model.next(line, i, false)) << line << " from " << i;
    }
  }
}

// Ranges set and cleared at random, many of them starting or ending at a word's edge.
TEST(PixelBits, RangesSetAndClearedAnswerAsBitByBit) {
  std::mt19937 random(14);
  const int edges[] = {0, 1, 62, 63, 64, 65, 127, 128, 129, kLength - 1};
  auto place = [&] {
    return random() % 2 ? edges[random() % std::size(edges)] : static_cast<int>(random() % kLength);
  };
  PixelBits<kLines, kLength> bits;
  Model model;
  for (int step = 0; step < 300; ++step) {
    const int line = static_cast<int>(random() % kLines);
    int from = place(), to = place();
    if (from > to) std::swap(from, to);
    if (step % 5 == 0) {
      bits.set(line, from);
      model.change(line, from, from, true);
    } else if (random() % 3 != 0) {
      bits.set(line, from, to);
      model.change(line, from, to, true);
    } else {
      bits.clear(line, from, to);
      model.change(line, from, to, false);
    }
    expect_same(bits, model);
    if (step == 150) {
      bits.clear();
      model = Model{};
      expect_same(bits, model);
    }
  }
}

}  // namespace
}  // namespace screen
