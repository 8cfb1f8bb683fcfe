#include "files/dir_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "base/posix_file.h"
#include "files/disk.h"
#include "files/file_access.h"
#include "files/names.h"

namespace files {
namespace {

thread_local LockSet g_held;  // the ranges this thread holds, through every level of nesting

std::atomic<std::chrono::milliseconds::rep> g_patience{kLockPatience.count()};

class PosixDirLock : public DirLock {
 public:
  explicit PosixDirLock(int fd) : fd_(fd) {}
  ~PosixDirLock() override { ::close(fd_); }  // closing the file releases its ranges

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

// The ranges of one level of nesting, counted as the thread's while the level runs.
class HeldRanges {
 public:
  explicit HeldRanges(const LockSet& added) : before_(g_held) { g_held |= added; }
  ~HeldRanges() { g_held = before_; }

 private:
  LockSet before_;
};

// The pause before asking again: short at first, since holders keep a range for one file
// operation, and longer while the wait lasts, so a long rewrite is not asked about in a loop.
std::chrono::microseconds next_pause(std::chrono::microseconds pause) {
  return std::min(pause * 2, std::chrono::microseconds(2000));
}

// Asks for one stretch again and again, pausing between, rather than blocking in
// F_OFD_SETLKW: a blocked call could not give up at a deadline, and a signal arriving just
// before it would not wake it.
Status take_span(int fd, const LockSpan& span, std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(span.start);
  range.l_len = static_cast<off_t>(span.length);  // 0: to the end of the file, and past it
  range.l_pid = 0;                                // an open-file-description lock names no process
  std::chrono::microseconds pause(50);
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return Status::success();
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
    pause = next_pause(pause);
  }
}

Status open_lock_file(int* fd) {
  Status opened =
      base::open_regular(kLockFile, O_RDWR | O_CREAT, created_file_mode(), base::Links::kOne, fd);
  if (!opened.ok()) return opened;
  Status usable = fit_access(*fd, Opened::kKept);
  if (!usable.ok()) ::close(*fd);
  return usable;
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

Status lock_posix_dir(const LockSet& ranges, std::unique_ptr<DirLock>* lock,
                      std::chrono::milliseconds patience) {
  int fd = -1;
  if (Status opened = open_lock_file(&fd); !opened.ok()) return opened;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // A stretch free at once is taken in one call; else one range at a time, in ascending order,
  // each held while the next is waited for: a stretch waited for in one piece would wait until
  // all of it is free at once, which a folder always busy somewhere might never be. Past the
  // last range the rest of the file goes in one piece.
  for (const LockSpan& span : ranges.spans()) {
    if (span.length != 1 && take_span(fd, span, {}).ok()) continue;
    const std::uint64_t end = span.length == 0 ? kNameRanges + 1 : span.start + span.length;
    Status taken = Status::success();
    for (std::uint64_t range = span.start; range < end && taken.ok(); ++range)
      taken = take_span(fd, {range, 1}, deadline);
    if (taken.ok() && span.length == 0) taken = take_span(fd, {end, 0}, deadline);
    if (!taken.ok()) {
      ::close(fd);
      return taken;
    }
  }
  *lock = std::make_unique<PosixDirLock>(fd);
  return Status::success();
}

const LockSet& held_dir_locks() { return g_held; }

Status with_dir_lock(const LockSet& ranges, const std::function<Status()>& work) {
  const LockSet missing = ranges.without(g_held);
  if (missing.empty()) return work();
  std::optional<StopsHeldBack> stops;   // from before the first range is taken until after
  if (g_held.empty()) stops.emplace();  // the last is released
  // Waiting below a range this thread holds could close a circle with a thread that holds the
  // one waited for and waits for ours: those are only tried.
  const LockSet tried = missing.before(g_held.end());
  const LockSet waited = missing.from(g_held.end());
  std::unique_ptr<DirLock> tried_lock;
  std::unique_ptr<DirLock> waited_lock;
  Status locked = Status::success();
  if (!tried.empty()) {
    locked =
        again_if_stale([&] { return disk().lock_dir(tried, LockWait::kNotAtAll, &tried_lock); });
  }
  if (locked.ok() && !waited.empty()) {
    locked =
        again_if_stale([&] { return disk().lock_dir(waited, LockWait::kPatiently, &waited_lock); });
  }
  if (!locked.ok()) {
    return Status::error("could not lock the file \"" + std::string(kLockFile) +
                         "\": " + locked.message());
  }
  const HeldRanges held(missing);
  return again_if_stale(work);
}

}  // namespace files
