#include "files/names.h"

namespace files {

bool is_safe_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::optional<std::string> address_file_name(std::string_view address) {
  if (!is_safe_name(address)) return std::nullopt;
  std::string name(address);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace files
