#pragma once
// What the POSIX-facing files share: a call retried while a signal interrupts it (handlers are
// installed without SA_RESTART), and the Status of a failed call.

#include <cerrno>
#include <string>

#include "base/status.h"

namespace files {

using base::Status;

// The reason a call failed, in words a user of the program can follow; the screens put it
// after what was being done ("could not write the file zjmail.txt: the disk is full").
inline std::string plain_reason(int error) {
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

inline Status from_errno(int error) {
  std::string reason = plain_reason(error);
  return error == ENOENT ? Status::not_found(reason) : Status::error(reason);
}

template <typename Call>
auto retry(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace files
