#pragma once
// For tests: whether ranges of the folder's lock are held, asked from a forked child, whose own
// descriptor of the lock file conflicts with every lock taken before it.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "files/dir_lock.h"
#include "files/names.h"

namespace files {

enum class LockSeen : int { kFree, kHeld, kProbeFailed };

// Whether any of `ranges` is held, as another process sees it. An open-file-description lock
// belongs to no process, so the holder cannot be named.
inline LockSeen lock_seen_from_another_process(const LockSet& ranges = LockSet::whole()) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return LockSeen::kProbeFailed;
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(kLockFile, O_RDWR);
    LockSeen seen = LockSeen::kProbeFailed;
    if (fd < 0 && errno == ENOENT) seen = LockSeen::kFree;
    if (fd >= 0) seen = LockSeen::kFree;
    for (const LockSpan& span : ranges.spans()) {
      struct flock probe {};
      probe.l_type = F_WRLCK;
      probe.l_whence = SEEK_SET;
      probe.l_start = static_cast<off_t>(span.start);
      probe.l_len = static_cast<off_t>(span.length);
      if (fd < 0 || seen != LockSeen::kFree) break;
      if (::fcntl(fd, F_OFD_GETLK, &probe) != 0)
        seen = LockSeen::kProbeFailed;
      else if (probe.l_type != F_UNLCK)
        seen = LockSeen::kHeld;
    }
    (void)!::write(pipe_fds[1], &seen, sizeof seen);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  LockSeen seen = LockSeen::kProbeFailed;
  if (::read(pipe_fds[0], &seen, sizeof seen) != sizeof seen) seen = LockSeen::kProbeFailed;
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  return seen;
}

}  // namespace files
