// The directory-wide lock, seen from other processes and other threads. Every check that the
// lock is held is made from a forked child, so that it cannot be mistaken for the caller's own.

#include "files/dir_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/interrupt.h"
#include "files/names.h"
#include "testing/lock_probe.h"
#include "testing/record_fixture.h"
#include "testing/scratch_dir.h"

namespace files {
namespace {

// A disk that asks, at every call that changes a file, whether the lock is held.
class LockWatchingDisk : public PosixDisk {
 public:
  Status open_append(std::string_view name, std::unique_ptr<WriteFile>* file) override {
    watch("open_append");
    return PosixDisk::open_append(name, file);
  }
  Status open_write(std::string_view name, std::unique_ptr<WriteFile>* file) override {
    watch("open_write");
    return PosixDisk::open_write(name, file);
  }
  Status rename(std::string_view from, std::string_view to) override {
    watch("rename");
    return PosixDisk::rename(from, to);
  }
  Status remove(std::string_view name) override {
    watch("remove");
    return PosixDisk::remove(name);
  }

  std::vector<std::string> unlocked_calls;
  int calls = 0;

 private:
  void watch(const char* call) {
    ++calls;
    if (lock_seen_from_another_process() != LockSeen::kHeld) unlocked_calls.push_back(call);
  }
};

const LockSet kBox{"box"};

class DirLockTest : public RecordFileTest {};

TEST_F(DirLockTest, IsHeldForTheWorkAloneInAnOwnerOnlyFileOfItsOwn) {
  LockSeen during = LockSeen::kProbeFailed;
  ASSERT_TRUE(with_dir_lock(kBox, [&] {
                during = lock_seen_from_another_process();
                return Status::success();
              }).ok());
  EXPECT_EQ(during, LockSeen::kHeld);
  EXPECT_EQ(lock_seen_from_another_process(), LockSeen::kFree);
  EXPECT_EQ(file_mode(kLockFile), 0600u);
  EXPECT_EQ(file_bytes(kLockFile), "");
}

TEST_F(DirLockTest, EveryChangeOfARecordFileIsMadeHoldingIt) {
  LockWatchingDisk watching;
  DiskOverride use(watching);
  put_file("box", "aaaaabbbbb");
  ASSERT_TRUE(append_record("box", bytes_of("ccccc")).ok());
  ASSERT_TRUE(drop("a").ok());
  ASSERT_TRUE(remove_file("box").ok());
  EXPECT_EQ(watching.calls, 4);  // open_append, open_write, rename, remove
  EXPECT_EQ(watching.unlocked_calls, std::vector<std::string>{});
  EXPECT_EQ(lock_seen_from_another_process(), LockSeen::kFree);
}

// A lock taken again inside would wait for ever on the outer one; the inner call runs at once
// and leaves the outer lock held for the rest of the outer work.
TEST_F(DirLockTest, ANestedCallKeepsTheOuterLock) {
  LockSeen after_inner = LockSeen::kProbeFailed;
  ASSERT_TRUE(with_dir_lock(kBox, [&] {
                Status inner = with_dir_lock(kBox, [] { return Status::success(); });
                after_inner = lock_seen_from_another_process();
                return inner;
              }).ok());
  EXPECT_EQ(after_inner, LockSeen::kHeld);
  EXPECT_EQ(faulty_.calls(Operation::kLockDir), 1);
}

TEST_F(DirLockTest, AFileOperationWhoseLockFailsChangesNothing) {
  struct Case {
    const char* what;
    std::function<Status()> operation;
  };
  const Case cases[] = {
      {"append", [] { return append_record("box", bytes_of("ccccc")); }},
      {"rewrite", [this] { return drop("a"); }},
      {"remove", [] { return remove_file("box"); }},
  };
  for (const Case& c : cases) {
    put_file("box", "aaaaabbbbb");
    faulty_.fail_next(Operation::kLockDir, Fault::kIoError);
    const Status status = c.operation();
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.message().find("could not lock the file \"zjmail lock\""), std::string::npos)
        << c.what << ": " << status.message();
    EXPECT_EQ(file_bytes("box"), "aaaaabbbbb") << c.what;
    EXPECT_FALSE(file_exists("tmp")) << c.what;
  }
}

// A child process that holds the lock until it is killed.
class LockHolder {
 public:
  LockHolder() {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      std::unique_ptr<DirLock> lock;
      if (!lock_posix_dir(LockSet::whole(), &lock).ok()) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
  }
  ~LockHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// A holder that is stopped or hangs must not freeze everyone else.
TEST_F(DirLockTest, AWaitForTheLockGivesUpWhenTheFolderStaysBusy) {
  LockHolder holder;
  std::unique_ptr<DirLock> lock;
  EXPECT_EQ(lock_posix_dir(LockSet::whole(), &lock, std::chrono::milliseconds(200)).message(),
            "the folder is busy");
  EXPECT_EQ(lock, nullptr);
}

// The signal handlers only set the flag: the wait must look at it, not sleep on to its end.
TEST_F(DirLockTest, AWaitForTheLockEndsAtATerminationSignal) {
  LockHolder holder;
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    base::set_termination_signal(SIGTERM);
  });
  std::unique_ptr<DirLock> lock;
  const Status waited = lock_posix_dir(LockSet::whole(), &lock, std::chrono::minutes(10));
  signaller.join();
  base::set_termination_signal(0);
  EXPECT_EQ(waited.message(), "the program is ending");
}

// Ctrl+Z while a file changes: the program stops once the lock is free, so that the others of
// the folder are not kept waiting for as long as it stays stopped.
TEST_F(DirLockTest, AStopArrivingWhileItIsHeldWaitsForItsRelease) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);  // a stop sent to an orphaned process group would be dropped
    const Status done = with_dir_lock(kBox, [] {
      ::raise(SIGTSTP);
      return Status::success();
    });
    ::_exit(done.ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the stop was lost";
  EXPECT_EQ(lock_seen_from_another_process(), LockSeen::kFree) << "stopped holding the lock";
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(DirLockTest, TheLockFileMustBeARegularFileOfItsOwn) {
  put_file("elsewhere", "");
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"the name is a link, not a file",
       [] { std::filesystem::create_symlink("elsewhere", kLockFile); }},
      {"the file has other names",
       [] { std::filesystem::create_hard_link("elsewhere", kLockFile); }},
      {"not a plain file", [] { ASSERT_EQ(::mkfifo(kLockFile, 0600), 0); }},
      {"the name is a folder, not a file", [] { std::filesystem::create_directory(kLockFile); }},
  };
  for (const auto& [reason, plant] : cases) {
    plant();
    std::unique_ptr<DirLock> lock;
    EXPECT_NE(lock_posix_dir(LockSet::whole(), &lock).message().find(reason), std::string::npos)
        << reason;
    std::filesystem::remove(kLockFile);
  }
}

// Read, add one, write back: without mutual exclusion two processes read the same count and
// one increment is lost.
TEST_F(DirLockTest, ProcessesCountingInOneFileLoseNoIncrement) {
  constexpr int kProcesses = 4;
  constexpr int kIncrements = 300;
  put_file("count", "0");
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0; i < kIncrements; ++i) {
        Status done = with_dir_lock(kBox, [] {
          int count = 0;
          std::ifstream("count") >> count;
          std::ofstream("count", std::ios::trunc) << count + 1;
          return Status::success();
        });
        if (!done.ok()) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(file_bytes("count"), std::to_string(kProcesses * kIncrements));
}

// The folder's service runs each client in a thread of its own: its threads must exclude each
// other as processes do, while a call nested in one thread still runs at once.
class DirLockThreadsTest : public testing::Test {
 protected:
  ScratchDir dir_;
};

// Whether a wait of `patience` for the lock, made in a forked child, ends with "busy".
bool busy_for_another_process(std::chrono::milliseconds patience) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::unique_ptr<DirLock> lock;
    ::_exit(lock_posix_dir(LockSet::whole(), &lock, patience).message() == "the folder is busy"
                ? 0
                : 1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(DirLockThreadsTest, WhileAThreadHoldsItOtherThreadsAndProcessesWait) {
  std::string other_thread;
  bool nested_ran = false;
  bool other_process_busy = false;
  ASSERT_TRUE(
      with_dir_lock(kBox, [&] {
        std::thread([&] {
          std::unique_ptr<DirLock> lock;
          other_thread =
              lock_posix_dir(LockSet::whole(), &lock, std::chrono::milliseconds(200)).message();
        }).join();
        other_process_busy = busy_for_another_process(std::chrono::milliseconds(200));
        return with_dir_lock(kBox, [&] {
          nested_ran = true;
          return Status::success();
        });
      }).ok());
  EXPECT_EQ(other_thread, "the folder is busy");
  EXPECT_TRUE(other_process_busy);
  EXPECT_TRUE(nested_ran);
  EXPECT_FALSE(busy_for_another_process(std::chrono::milliseconds(200)));
}

TEST_F(DirLockThreadsTest, ThreadsCountingInOneFileLoseNoIncrement) {
  constexpr int kThreads = 4;
  constexpr int kIncrements = 200;
  put_file("count", "0");
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        const Status done = with_dir_lock(kBox, [] {
          int count = 0;
          std::ifstream("count") >> count;
          std::this_thread::yield();  // widen the window a missing exclusion would leave open
          std::ofstream("count", std::ios::trunc) << count + 1;
          return Status::success();
        });
        if (!done.ok()) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(file_bytes("count"), std::to_string(kThreads * kIncrements));
}

}  // namespace
}  // namespace files
