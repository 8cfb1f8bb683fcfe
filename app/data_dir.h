#pragma once
// The data folder: where the account file, the mailboxes, the temporary files and the lock
// are kept. The current directory unless one is named. The program changes into it at
// start-up, once the paths the user named (--keys, --trace, --snapshots, the driver folder)
// have been made absolute, so that those still mean what they meant where it was started.

#include <filesystem>
#include <optional>

#include "base/status.h"

namespace app {

// The per-user folder: $XDG_DATA_HOME/zjmail when XDG_DATA_HOME is an absolute path (a
// relative one is to be ignored), else HOME/.local/share/zjmail. Nothing without a home.
std::optional<std::filesystem::path> per_user_data_dir(const char* xdg_data_home, const char* home);
// The same for this process: its environment, or the account's home when HOME is unset.
std::optional<std::filesystem::path> per_user_data_dir();

// Makes `dir` and each missing folder above it, owner-only (mode 0700). One that exists is
// left as it is.
[[nodiscard]] base::Status make_private_dirs(const std::filesystem::path& dir);

// Makes the current directory `dir`. Refuses anything that is not a folder.
[[nodiscard]] base::Status enter_data_dir(const std::filesystem::path& dir);

}  // namespace app
