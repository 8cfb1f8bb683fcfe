/*
 * Locates a file that belongs to the program, starting from the running executable and preferring
 * the installed place over the program's own folder.
 */
#include "app/companion.h"

namespace app {

std::filesystem::path companion_path(const char* name) {
  std::error_code ec;
  // The link names the running binary, so the result does not depend on the current directory or
  // on PATH. If it cannot be read, the bare name is returned.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return name;
  const auto bin = program.parent_path();
  const auto installed = bin / ZJMAIL_MODULEDIR_FROM_BINDIR / name;
  return std::filesystem::is_regular_file(installed, ec) ? installed : bin / name;
}

}  // namespace app
