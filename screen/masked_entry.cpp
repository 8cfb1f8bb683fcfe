#include "screen/masked_entry.h"

#include <ostream>

#include "screen/graphics.h"

namespace screen {

std::string read_masked(std::size_t limit) {
  std::string typed;
  for (;;) {
    const int key = getch_masked();
    if (key == 0) continue;  // a key that types nothing, an arrow say
    cout << "*";
    if (key == 13) return typed;
    if (typed.size() < limit) typed += static_cast<char>(key);
  }
}

}  // namespace screen
