#pragma once
// For tests: whether the directory-wide lock is held, asked from a forked child, since a
// process never conflicts with its own POSIX locks.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "files/dir_lock.h"
#include "files/names.h"

namespace files {

// The process that holds the lock as another process sees it: 0 when nobody holds it, -1 when
// the probe itself failed.
inline pid_t holder_seen_from_another_process() {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const int fd = ::open(kLockFile, O_RDWR);
    pid_t holder = -1;
    if (fd < 0 && errno == ENOENT) holder = 0;
    if (fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0)
      holder = probe.l_type == F_UNLCK ? 0 : probe.l_pid;
    (void)!::write(pipe_fds[1], &holder, sizeof holder);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  pid_t holder = -1;
  if (::read(pipe_fds[0], &holder, sizeof holder) != sizeof holder) holder = -1;
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  return holder;
}

}  // namespace files
