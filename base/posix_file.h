#pragma once
// What the code that calls POSIX shares (the file layer, and the screen layer for font files):
// a call retried while a signal only interrupts it, the Status of a failed call, and opening a
// file that must be a regular file and nothing else.

#include <cerrno>
#include <string>

#include "base/interrupt.h"
#include "base/status.h"

namespace base {

// The reason a call failed, in words a user of the program can follow; the screens put it
// after what was being done ("could not write the file zjmail.txt: the disk is full").
std::string plain_reason(int error);

// not_found for ENOENT; otherwise an error whose message is plain_reason.
Status from_errno(int error);

// Why making the file or folder `path` failed with `error`. A folder missing on the way to it
// is named ("the folder out does not exist"), for the name itself is not what is missing.
std::string creation_reason(const std::string& path, int error);

// Retried after a signal that only interrupted the call (handlers are installed without
// SA_RESTART); after a termination signal the call fails with EINTR, so the program goes on to
// end instead of waiting on.
template <typename Call>
auto retry(Call call) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR || termination_requested()) return result;
  }
}

enum class Links {
  kOne,  // a file that has a second name (a hard link) is refused: writing it changes the other
  kAny,  // font files, which are only read
};

// Opens `path` with `flags` (and `mode` when it creates), refusing what is not a regular file
// without ever waiting on it: a symbolic link is not followed ("the name is a link, not a
// file"), a FIFO or a device is opened without blocking and then refused ("the name is not a
// plain file"), as is a folder ("the name is a folder, not a file") and, with Links::kOne, a
// file with a second name ("the file has other names"). On success *fd is a blocking descriptor
// closed on exec; when the open itself fails, errno is left as it set it; when an open file is
// refused, errno is 0.
Status open_regular(const std::string& path, int flags, int mode, Links links, int* fd);

// A debugging output the user named (a trace, a snapshot): a regular file of one name, created
// or emptied, and readable and writable by its owner alone even when it existed before. It is
// emptied only once it is known to be such a file, so no other file is ever cut short; a file
// of another owner, which cannot be made private, is refused. A failure is told as by
// creation_reason.
Status open_private_output(const std::string& path, int* fd);

}  // namespace base
