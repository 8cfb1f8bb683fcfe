#include "files/names.h"

#include <cstring>

namespace files {

bool is_safe_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Two passes of memchr over the name, not one search of the pair at each of its characters.
  return std::memchr(name.data(), '/', name.size()) == nullptr &&
         std::memchr(name.data(), '\0', name.size()) == nullptr;
}

}  // namespace files
