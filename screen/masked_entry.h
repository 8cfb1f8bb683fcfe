#pragma once

#include <cstddef>
#include <string>

namespace screen {

// A password typed with getch: every key, the closing Enter included, shows one "*"; every key
// but Enter is kept as typed, whatever its code, up to `limit` characters (later keys are
// shown but not kept). The code 0 of a key that types nothing is neither shown nor kept: kept,
// it would end the password early.
std::string read_masked(std::size_t limit);

}  // namespace screen
