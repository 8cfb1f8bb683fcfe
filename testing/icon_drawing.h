#pragma once
// An icon as text, for tests that compare or show one.

#include <string>

#include "screen/icon.h"

namespace testing_support {

// The icon as rows of characters: '.' black, ' ' clear, else the colour's hexadecimal digit.
inline std::string drawing(const screen::Icon& icon) {
  std::string rows;
  for (int y = 0; y < icon.size; ++y) {
    for (int x = 0; x < icon.size; ++x) rows += "0123456789abcdef "[icon.at(x, y)];
    rows += '\n';
  }
  for (char& c : rows) c = c == '0' ? '.' : c;
  return rows;
}

}  // namespace testing_support
