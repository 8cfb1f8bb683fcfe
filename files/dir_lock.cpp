#include "files/dir_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "base/posix_file.h"
#include "files/file_access.h"
#include "files/names.h"

namespace files {
namespace {

// How deep this thread is in with_dir_lock: the thread holds the lock while it is above zero.
thread_local int g_lock_depth = 0;

std::atomic<std::chrono::milliseconds::rep> g_patience{kLockPatience.count()};

class PosixDirLock : public DirLock {
 public:
  explicit PosixDirLock(int fd) : fd_(fd) {}
  ~PosixDirLock() override { ::close(fd_); }  // closing the file releases the lock

 private:
  int fd_;
};

// A stop typed at the terminal (Ctrl+Z) while the lock is held would freeze every other program
// of the folder until this one is resumed: it is held back until the lock has been released.
class StopsHeldBack {
 public:
  StopsHeldBack() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &stop, &before_);
  }
  ~StopsHeldBack() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

class DepthGuard {
 public:
  DepthGuard() { ++g_lock_depth; }
  ~DepthGuard() { --g_lock_depth; }
};

// Asks for the lock again and again, pausing a little longer each time, rather than blocking in
// F_OFD_SETLKW: a blocked call could not give up at a deadline, and a signal arriving just
// before it would not wake it.
Status take_lock(int fd, std::chrono::milliseconds patience) {
  using Clock = std::chrono::steady_clock;
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from the start, and a length of 0: the whole file
  whole.l_pid = 0;            // an open-file-description lock must name no process
  const auto deadline = Clock::now() + patience;
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return Status::success();
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) return base::from_errno(errno);
    if (base::termination_requested()) return Status::error("the program is ending");
    const auto now = Clock::now();
    if (now >= deadline) return Status::error("the folder is busy");
    // One nanosleep, not retried: a signal cuts the pause short, so the check above comes at once.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::min<Clock::duration>(pause, deadline - now));
    const struct timespec wait {
      static_cast<time_t>(ns.count() / 1'000'000'000), static_cast<long>(ns.count() % 1'000'000'000)
    };
    ::nanosleep(&wait, nullptr);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

Status open_and_lock(std::unique_ptr<DirLock>* lock, std::chrono::milliseconds patience) {
  int fd = -1;
  Status opened =
      base::open_regular(kLockFile, O_RDWR | O_CREAT, created_file_mode(), base::Links::kOne, &fd);
  if (!opened.ok()) return opened;
  Status taken = fit_access(fd, Opened::kKept);
  if (taken.ok()) taken = take_lock(fd, patience);
  if (!taken.ok()) {
    ::close(fd);
    return taken;
  }
  *lock = std::make_unique<PosixDirLock>(fd);
  return Status::success();
}

// Once more after a stale handle, once the folder's names lead where the server has them:
// the open looks the name up again.
Status again_if_stale(const std::function<Status()>& attempt) {
  Status done = attempt();
  if (!done.is_stale()) return done;
  disk().refresh_names();
  return attempt();
}

}  // namespace

std::chrono::milliseconds lock_patience() { return std::chrono::milliseconds(g_patience.load()); }

void set_lock_patience(std::chrono::milliseconds patience) { g_patience = patience.count(); }

Status lock_posix_dir(std::unique_ptr<DirLock>* lock, std::chrono::milliseconds patience) {
  return open_and_lock(lock, patience);
}

Status lock_posix_dir(std::unique_ptr<DirLock>* lock) {
  return lock_posix_dir(lock, lock_patience());
}

Status with_dir_lock(const std::function<Status()>& work) {
  if (g_lock_depth > 0) return work();
  const StopsHeldBack stops;  // from before the lock is taken until after it is released
  std::unique_ptr<DirLock> lock;
  const Status locked = again_if_stale([&] { return disk().lock_dir(&lock); });
  if (!locked.ok()) {
    return Status::error("could not lock the file \"" + std::string(kLockFile) +
                         "\": " + locked.message());
  }
  DepthGuard held;
  return again_if_stale(work);
}

}  // namespace files
