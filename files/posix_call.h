#pragma once
// What the POSIX-facing files share: a call retried while a signal interrupts it (handlers are
// installed without SA_RESTART), and the Status of a failed call.

#include <cerrno>
#include <cstring>
#include <string>

#include "base/status.h"

namespace files {

using base::Status;

inline Status from_errno(int error) {
  std::string reason = std::strerror(error);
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
