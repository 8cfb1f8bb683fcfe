/*
 * Turns failed POSIX calls into sentences and hands out files only when they prove to be regular
 * ones. open_regular opens first and then examines the descriptor, so the file judged is the file
 * used, whatever happens to the name meanwhile. open_private_output builds on it and reads errno
 * to choose its message, which makes errno part of the contract between the two.
 */
#include "base/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {
namespace {

// Why an open file is not one the program may use, or nothing when it is.
const char* refusal(const struct stat& st, Links links) {
  if (S_ISDIR(st.st_mode)) return "the name is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "the name is not a plain file";
  if (links == Links::kOne && st.st_nlink > 1) return "the file has other names";
  return nullptr;
}

}  // namespace

std::string plain_reason(int error) {
  switch (error) {
    case ENOENT:
      return "the file does not exist";
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EFBIG:
      return "the file has grown too large";
    case EACCES:
    case EPERM:
      return "permission is denied";
    case EROFS:
      return "the disk can only be read";
    case EIO:
      return "the disk could not be read or written";
    case ELOOP:
      return "the name is a link, not a file";
    case EISDIR:
      return "the name is a folder, not a file";
    // A FIFO without a reader fails with ENXIO when opened for writing with O_NONBLOCK, before
    // refusal() can look at it, hence the words about a plain file.
    case ENXIO:
    case ENODEV:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return "the file is in use or is not a plain file";
    case ENAMETOOLONG:
      return "the name is too long";
    case EMFILE:
    case ENFILE:
      return "too many files are open";
    case ENOMEM:
      return "the computer is short of memory";
    case EMLINK:
      return "the file has other names";
    case ENOLCK:
      return "the folder cannot be locked";
    case ETIMEDOUT:
    case ESTALE:
      return "the folder is not reachable";
    default:
      return "the file cannot be used";
  }
}

Status from_errno(int error) {
  std::string reason = plain_reason(error);
  if (error == ENOENT) return Status::not_found(reason);
  return error == ESTALE ? Status::stale(reason) : Status::error(reason);
}

std::string creation_reason(const std::string& path, int error) {
  // Trailing slashes go first, or the cut below would only remove them: out/a/ becomes out/a and
  // then out. For /a the slash is at 0 and one character is kept, giving the root.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return plain_reason(error);
  folder.resize(slash == 0 ? 1 : slash);
  if (error == ENOENT) return "the folder " + folder + " does not exist";
  if (error == ENOTDIR) return "the way to it, " + folder + ", is not a folder";
  return plain_reason(error);
}

Status open_regular(const std::string& path, int flags, int mode, Links links, int* fd) {
  const int opened = retry([&] {
    return ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  });
  if (opened < 0) {
    // Building the Status allocates strings, which may change errno.
    const int error = errno;
    Status failed = from_errno(error);
    errno = error;  // callers may tell EEXIST apart
    return failed;
  }
  struct stat st {};
  std::string refused;
  if (::fstat(opened, &st) != 0)
    refused = plain_reason(errno);
  else if (const char* why = refusal(st, links))
    refused = why;
  // A regular file never blocks, but later reads and writes expect the usual flags.
  if (refused.empty() && ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
    refused = plain_reason(errno);
  if (!refused.empty()) {
    ::close(opened);
    errno = 0;  // the open did not fail: callers telling errno apart see nothing to tell
    return Status::error(refused);
  }
  *fd = opened;
  return Status::success();
}

Status open_private_output(const std::string& path, int* fd) {
  constexpr int kOwnerOnly = S_IRUSR | S_IWUSR;
  int opened = -1;
  Status status = open_regular(path, O_WRONLY | O_CREAT, kOwnerOnly, Links::kOne, &opened);
  // A refusal left errno at 0, so it keeps its own message here.
  if (!status.ok() && (errno == ENOENT || errno == ENOTDIR))
    return Status::error(creation_reason(path, errno));
  if (!status.ok()) return status;
  // The mode given to open applies only to a file it creates, so an existing one is changed here.
  // fchmod comes first: when it fails, the contents are still whole.
  if (::fchmod(opened, kOwnerOnly) != 0 || retry([&] { return ::ftruncate(opened, 0); }) != 0) {
    // Saved before close can overwrite it.
    const int error = errno;
    ::close(opened);
    return from_errno(error);
  }
  *fd = opened;
  return Status::success();
}

}  // namespace base
