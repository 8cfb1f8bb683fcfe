/*
 * Works out the user's own data folder from the environment, creates folders and changes into one.
 * The three steps are independent, and the caller puts them in order. System call failures come
 * back as a base::Status with the path and the errno text.
 */
#include "app/data_dir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace app {
namespace {

// Reads errno, so it must be called before anything else can change it.
base::Status failed(const std::string& what, const std::filesystem::path& dir) {
  return base::Status::error(what + " " + dir.string() + ": " + std::strerror(errno));
}

}  // namespace

std::optional<std::filesystem::path> per_user_data_dir(const char* xdg_data_home,
                                                       const char* home) {
  // The test for a leading slash also turns away an empty value, which then falls through to the
  // home folder.
  if (xdg_data_home && xdg_data_home[0] == '/')
    return std::filesystem::path(xdg_data_home) / "zjmail";
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / ".local/share/zjmail";
}

std::optional<std::filesystem::path> per_user_data_dir() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // An unset or empty HOME falls back to the password database; a user without an entry there
    // has no home.
    const passwd* account = getpwuid(getuid());
    home = account ? account->pw_dir : nullptr;
  }
  return per_user_data_dir(std::getenv("XDG_DATA_HOME"), home);
}

base::Status make_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path made;
  for (const auto& part : dir) {
    made /= part;
    // `made` grows one part at a time: "/a/b" tries "/", "/a" and "/a/b". EEXIST also covers a
    // plain file in the way, which then fails at the next part, if there is one.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
      return failed("cannot make the data folder", made);
  }
  return base::Status::success();
}

base::Status enter_data_dir(const std::filesystem::path& dir) {
  // Opened as a folder first, so a file or a missing name is refused with its own reason.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("cannot use the data folder", dir);
  const bool entered = ::fchdir(fd) == 0;
  // close may overwrite errno, and failed() still needs the value from fchdir.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return entered ? base::Status::success() : failed("cannot use the data folder", dir);
}

}  // namespace app
