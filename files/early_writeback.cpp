#include "files/early_writeback.h"

#include <fcntl.h>
#include <signal.h>

#include <system_error>

namespace files {
namespace {

// Large enough that the calls cost nothing beside the writing, small enough that the disk is
// kept busy from early on; a whole number of pages, so no page is started half written.
constexpr std::uint64_t kStep = 4 << 20;

}  // namespace

void EarlyWriteback::written(std::uint64_t bytes) {
  if (!thread_.joinable()) {
    if (bytes >= kStep && !tried_) start(bytes);
    return;
  }
  std::uint64_t before;
  {
    const std::lock_guard lock(mutex_);
    before = written_;
    written_ = bytes;
  }
  if (bytes / kStep != before / kStep) more_.notify_one();
}

void EarlyWriteback::stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  more_.notify_one();
  thread_.join();
}

// The helper takes no signal: the program's handlers must run on the thread that waits.
void EarlyWriteback::start(std::uint64_t bytes) {
  tried_ = true;
  written_ = bytes;
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the file's flush writes it all, as it would anyway.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void EarlyWriteback::run() {
  std::uint64_t started = 0;  // the bytes whose writing has been asked for
  for (;;) {
    std::uint64_t end;
    {
      std::unique_lock lock(mutex_);
      more_.wait(lock, [&] { return stopping_ || written_ / kStep * kStep > started; });
      if (stopping_) return;
      end = written_ / kStep * kStep;
    }
    // Only a start: an error shows when the file is flushed.
    (void)sync_file_range(fd_, static_cast<off_t>(started), static_cast<off_t>(end - started),
                          SYNC_FILE_RANGE_WRITE);
    started = end;
  }
}

}  // namespace files
