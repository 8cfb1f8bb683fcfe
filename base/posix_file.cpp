#include "base/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace base {
namespace {

// Why an open file is not one the program may use, or nothing when it is.
const char* refusal(const struct stat& st, Links links) {
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (links == Links::kOne && st.st_nlink > 1) return "it is a hard link";
  return nullptr;
}

}  // namespace

Status from_errno(int error) {
  switch (error) {
    case ENOENT:
      return Status::not_found(std::strerror(error));
    case ELOOP:  // with O_NOFOLLOW: the name is a symbolic link
      return Status::error("it is a link");
    case EISDIR:
      return Status::error("it is a folder");
    case ENXIO:  // a FIFO without a reader, a device without its hardware, a socket
      return Status::error("it is not a regular file");
    default:
      return Status::error(std::strerror(error));
  }
}

Status open_regular(const std::string& path, int flags, int mode, Links links, int* fd) {
  const int opened = retry([&] {
    return ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  });
  if (opened < 0) {
    const int error = errno;
    Status failed = from_errno(error);
    errno = error;  // callers may tell EEXIST apart
    return failed;
  }
  struct stat st {};
  const char* refused = ::fstat(opened, &st) != 0 ? std::strerror(errno) : refusal(st, links);
  // A regular file never blocks, but later reads and writes expect the usual flags.
  if (refused == nullptr && ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
    refused = std::strerror(errno);
  if (refused != nullptr) {
    ::close(opened);
    return Status::error(refused);
  }
  *fd = opened;
  return Status::success();
}

Status open_private_output(const std::string& path, int* fd) {
  constexpr int kOwnerOnly = S_IRUSR | S_IWUSR;
  int opened = -1;
  Status status = open_regular(path, O_WRONLY | O_CREAT, kOwnerOnly, Links::kOne, &opened);
  if (!status.ok()) return status;
  if (::fchmod(opened, kOwnerOnly) != 0 || retry([&] { return ::ftruncate(opened, 0); }) != 0) {
    const int error = errno;
    ::close(opened);
    return from_errno(error);
  }
  *fd = opened;
  return Status::success();
}

}  // namespace base
