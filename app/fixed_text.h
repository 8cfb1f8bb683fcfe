#pragma once
// Text in fixed byte arrays, as the records and the shared state hold it: always terminated
// inside the array, cut to fit rather than written past its end.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace app {

template <std::size_t N>
void set_text(char (&field)[N], std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

template <std::size_t N>
void append_text(char (&field)[N], std::string_view text) {
  const std::size_t used = std::strlen(field);
  const std::size_t n = std::min(text.size(), N - 1 - used);
  std::memcpy(field + used, text.data(), n);
  field[used + n] = '\0';
}

}  // namespace app
