#pragma once
// The password an export asks for: typed at the terminal without echo, or one line of
// standard input (--password-stdin), for scripts.

#include <optional>
#include <string>
#include <string_view>

namespace exporting {

enum class PasswordSource { kTerminal, kStandardInput };

// The password without its line end; nullopt when none could be read, with the reason in
// *error.
std::optional<std::string> read_password(PasswordSource source, std::string_view prompt,
                                         std::string* error);

}  // namespace exporting
