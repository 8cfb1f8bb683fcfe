/*
 * Checks that the shared folder is a directory with the expected owner and mode, then makes it the
 * process's current directory. enter_folder applies as_installed twice, to what the name shows and
 * to what was opened, and goes on only if both are the same directory.
 */
#include "service/folder_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace service {
namespace {

using base::Status;

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

Status as_installed(const struct stat& st, uid_t owner, const std::string& folder) {
  if (!S_ISDIR(st.st_mode)) return Status::error(folder + " is not a directory");
  if (st.st_uid != owner)
    return Status::error(folder + " must belong to the folder service's user " +
                         std::to_string(owner) + ", not to " + std::to_string(st.st_uid));
  // The mask keeps the setuid, setgid and sticky bits, so a folder of mode 01750 is refused too.
  const unsigned mode = st.st_mode & 07777;
  if (mode != 0700 && mode != 0750)
    return Status::error(folder + " must have mode 0700 or 0750, not " + octal(mode));
  return Status::success();
}

}  // namespace

Status enter_folder(const char* path, uid_t owner) {
  const std::string folder = std::string("the shared folder ") + path;
  // Reads errno, so it has to run straight after the call that failed.
  auto failed = [&](const char* doing) {
    return Status::error("cannot " + std::string(doing) + " " + folder + ": " +
                         std::strerror(errno));
  };
  // Looked at first by name, which needs no right on the folder itself, so that a service that
  // runs as another user hears why; then opened, and the open folder checked again.
  struct stat named {
  }, opened{};
  if (::lstat(path, &named) != 0) return failed("use");
  if (Status status = as_installed(named, owner, folder); !status.ok()) return status;
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failed("open");
  Status status = ::fstat(fd, &opened) != 0 ? failed("use") : as_installed(opened, owner, folder);
  // Device and inode number together identify a directory, whatever its name.
  if (status.ok() && (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino))
    status = Status::error(folder + " was replaced while it was opened");
  // Entering through the descriptor reaches the directory just checked, even if the path names
  // another by now.
  if (status.ok() && ::fchdir(fd) != 0) status = failed("enter");
  ::close(fd);
  return status;
}

}  // namespace service
