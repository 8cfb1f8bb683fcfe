#pragma once
// Names of files of the current directory: a name that could reach outside it, or names no
// file at all, is refused and never opened. The program's own names and the names formed from
// addresses are the folder's rules (rules/names.h).

#include <string_view>

namespace files {

// The folder's lock's file (files/dir_lock.h): created empty, never written or removed.
inline constexpr char kLockFile[] = "zjmail lock";

// False for an empty name, ".", "..", and a name holding '/' or a NUL byte.
bool is_safe_name(std::string_view name);

}  // namespace files
