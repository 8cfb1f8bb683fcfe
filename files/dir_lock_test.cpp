// The folder's lock, by ranges, seen from other processes and other threads. Every check that the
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
#include <future>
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

// A disk that asks, at every call that changes a file, whether the range of that file is held.
class LockWatchingDisk : public PosixDisk {
 public:
  Status open_append(std::string_view name, std::unique_ptr<WriteFile>* file) override {
    watch("open_append", name);
    return PosixDisk::open_append(name, file);
  }
  Status open_write(std::string_view name, std::unique_ptr<WriteFile>* file) override {
    watch("open_write", name);
    return PosixDisk::open_write(name, file);
  }
  Status rename(std::string_view from, std::string_view to) override {
    watch("rename from", from);
    watch("rename to", to);
    return PosixDisk::rename(from, to);
  }
  Status remove(std::string_view name) override {
    watch("remove", name);
    return PosixDisk::remove(name);
  }

  std::vector<std::string> unlocked_calls;
  int calls = 0;

 private:
  void watch(const char* call, std::string_view name) {
    ++calls;
    if (lock_seen_from_another_process({name}) != LockSeen::kHeld)
      unlocked_calls.push_back(std::string(call) + " " + std::string(name));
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
  EXPECT_EQ(watching.calls, 5);  // open_append, open_write, rename (two names), remove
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

// Work on one file holds that file's range alone: the others stay free for other programs.
TEST_F(DirLockTest, WorkOnAFileHoldsItsOwnRangeAlone) {
  ASSERT_NE(lock_range("sann@x.org"), lock_range("sbob@x.org"));
  ASSERT_EQ(lock_range(kOwnRangeFile), 0u);
  std::vector<std::pair<const char*, LockSeen>> seen;
  ASSERT_TRUE(with_dir_lock({"sann@x.org"}, [&] {
                for (const char* name : {"sann@x.org", "sbob@x.org", kOwnRangeFile})
                  seen.emplace_back(name, lock_seen_from_another_process({name}));
                return Status::success();
              }).ok());
  const std::vector<std::pair<const char*, LockSeen>> expected = {{"sann@x.org", LockSeen::kHeld},
                                                                  {"sbob@x.org", LockSeen::kFree},
                                                                  {kOwnRangeFile, LockSeen::kFree}};
  EXPECT_EQ(seen, expected);
}

// Two names, `low` with the lower range of the two.
struct TwoRanges {
  TwoRanges() {
    if (lock_range(low) > lock_range(high)) std::swap(low, high);
  }
  const char* low = "sann@x.org";
  const char* high = "sbob@x.org";
};

// What another process sees of each range while a nested call runs and after it, and how many
// times the disk was asked for a lock, for each way a nested call's ranges can lie beside the
// outer call's.
TEST_F(DirLockTest, ANestedCallTakesOnlyTheRangesItLacksAndGivesThemBackAtItsEnd) {
  const TwoRanges r;
  struct Case {
    const char* what;
    std::vector<const char*> outer, inner;  // no inner names: the whole folder
    int lock_calls;
  };
  const Case cases[] = {
      {"inside the outer ranges", {r.low, r.high}, {r.high}, 1},
      {"a range above", {r.low}, {r.low, r.high}, 2},
      {"a range below, free", {r.high}, {r.low}, 2},
      {"the whole folder: tried below, waited for above", {r.low}, {}, 3},
  };
  const auto set_of = [](const std::vector<const char*>& names) {
    LockSet set;
    for (const char* name : names) set.add(name);
    return names.empty() ? LockSet::whole() : set;
  };
  for (const Case& c : cases) {
    FaultyDisk counting(disk());
    DiskOverride use(counting);
    const std::vector<const char*> inner_names =
        c.inner.empty() ? std::vector<const char*>{r.low, r.high, kOwnRangeFile} : c.inner;
    std::vector<LockSeen> during;
    std::vector<LockSeen> after;
    const Status done = with_dir_lock(set_of(c.outer), [&] {
      Status inner = with_dir_lock(set_of(c.inner), [&] {
        for (const char* name : inner_names)
          during.push_back(lock_seen_from_another_process({name}));
        return Status::success();
      });
      for (const char* name : inner_names) after.push_back(lock_seen_from_another_process({name}));
      return inner;
    });
    EXPECT_TRUE(done.ok()) << c.what << ": " << done.message();
    EXPECT_EQ(during, std::vector<LockSeen>(inner_names.size(), LockSeen::kHeld)) << c.what;
    for (std::size_t i = 0; i < inner_names.size(); ++i) {
      const bool outer_has = set_of(c.outer).covers({inner_names[i]});
      EXPECT_EQ(after[i], outer_has ? LockSeen::kHeld : LockSeen::kFree)
          << c.what << ": " << inner_names[i] << " after the nested call";
    }
    EXPECT_EQ(counting.calls(Operation::kLockDir), c.lock_calls) << c.what;
    EXPECT_EQ(lock_seen_from_another_process(), LockSeen::kFree) << c.what;
  }
}

// A lock of the whole folder takes its ranges one after another as they come free, so work on
// a mailbox that begins while it waits queues behind it rather than keeping it waiting.
TEST_F(DirLockTest, ALockOfTheWholeFolderHoldsWhatItHasTakenWhileItWaits) {
  const TwoRanges r;
  std::promise<void> let_go;
  std::promise<void> high_held;
  std::thread holder([&] {
    (void)with_dir_lock({r.high}, [&] {
      high_held.set_value();
      let_go.get_future().wait();
      return Status::success();
    });
  });
  high_held.get_future().wait();
  auto whole = std::async(std::launch::async, [] {
    return with_dir_lock(LockSet::whole(), [] { return Status::success(); });
  });
  LockSeen low = LockSeen::kFree;
  for (int tries = 0; tries < 500 && low != LockSeen::kHeld; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    low = lock_seen_from_another_process({r.low});
  }
  EXPECT_EQ(low, LockSeen::kHeld) << "the waiting lock of the whole folder took nothing";
  EXPECT_EQ(whole.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  let_go.set_value();
  holder.join();
  EXPECT_TRUE(whole.get().ok());
  EXPECT_EQ(lock_seen_from_another_process(), LockSeen::kFree);
}

// Two threads, each holding one range and nested asking for the other's: waiting on both sides
// would never end. The thread asking below what it holds is told at once that the folder is
// busy and lets go; the one asking above waits for it and goes on.
TEST_F(DirLockTest, NestedCallsAskingForEachOthersRangesDoNotWaitOnEachOther) {
  const TwoRanges r;
  std::promise<void> low_taken;
  std::promise<void> high_taken;
  Status high_then_low = Status::success();
  Status low_then_high = Status::error("did not run");
  bool low_then_high_ran = false;
  std::thread holder_of_low([&] {
    low_then_high = with_dir_lock({r.low}, [&] {
      low_taken.set_value();
      high_taken.get_future().wait();
      return with_dir_lock({r.high}, [&] {
        low_then_high_ran = true;
        return Status::success();
      });
    });
  });
  low_taken.get_future().wait();
  bool high_then_low_ran = false;
  high_then_low = with_dir_lock({r.high}, [&] {
    high_taken.set_value();
    return with_dir_lock({r.low}, [&] {
      high_then_low_ran = true;
      return Status::success();
    });
  });
  holder_of_low.join();
  EXPECT_FALSE(high_then_low_ran);
  EXPECT_NE(high_then_low.message().find("the folder is busy"), std::string::npos)
      << high_then_low.message();
  EXPECT_TRUE(low_then_high.ok()) << low_then_high.message();
  EXPECT_TRUE(low_then_high_ran);
  EXPECT_EQ(lock_seen_from_another_process(), LockSeen::kFree);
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
