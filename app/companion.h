#pragma once
// The files installed beside the program: the window module and the folder service's
// executable. Installed, they are in the program's own folder under lib/ (the same way from
// bin/ whatever the prefix); in the build tree they stand beside the program.

#include <filesystem>

namespace app {

std::filesystem::path companion_path(const char* name);

}  // namespace app
