#pragma once
// Text in fixed byte arrays, as the records and the shared state hold it: always terminated
// inside the array, cut to fit rather than written past its end.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace files {

template <std::size_t N>
void set_text(char (&field)[N], std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  // An empty view may have no data at all, and memcpy from a null pointer is undefined even
  // for no bytes (a registration's welcome recipient is such a view when none is given).
  if (n != 0) std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

}  // namespace files
