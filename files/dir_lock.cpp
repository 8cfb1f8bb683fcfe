#include "files/dir_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/file_access.h"
#include "files/names.h"
#include "files/posix_call.h"

namespace files {
namespace {

// How deep this process is in with_dir_lock: the lock is held while it is above zero.
int g_lock_depth = 0;

class PosixDirLock : public DirLock {
 public:
  explicit PosixDirLock(int fd) : fd_(fd) {}
  ~PosixDirLock() override { ::close(fd_); }  // closing the file releases the lock

 private:
  int fd_;
};

class DepthGuard {
 public:
  DepthGuard() { ++g_lock_depth; }
  ~DepthGuard() { --g_lock_depth; }
};

}  // namespace

Status lock_posix_dir(std::unique_ptr<DirLock>* lock) {
  const int fd = retry([] {
    return ::open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, created_file_mode());
  });
  if (fd < 0) return from_errno(errno);
  if (const Status fitted = fit_access(fd, Opened::kKept); !fitted.ok()) {
    ::close(fd);
    return fitted;
  }
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from the start, and a length of 0: the whole file
  if (retry([&] { return ::fcntl(fd, F_SETLKW, &whole); }) != 0) {
    const int error = errno;
    ::close(fd);
    return from_errno(error);
  }
  *lock = std::make_unique<PosixDirLock>(fd);
  return Status::success();
}

Status with_dir_lock(const std::function<Status()>& work) {
  if (g_lock_depth > 0) return work();
  std::unique_ptr<DirLock> lock;
  const Status locked = disk().lock_dir(&lock);
  if (!locked.ok()) {
    return Status::error("could not lock the file \"" + std::string(kLockFile) +
                         "\": " + locked.message());
  }
  DepthGuard held;
  return work();
}

}  // namespace files
