// A process killed at any point of an append or a rewrite leaves the old records or the new
// ones (an append at most half a record more, which the next append cuts off) and releases the
// lock; a leftover temporary file does not matter.

#include "files/crash_disk.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <set>

#include "testing/lock_probe.h"
#include "testing/record_fixture.h"

namespace files {
namespace {

struct Ending {
  bool killed = false;
  int exit_status = -1;  // when not killed: 0 when the work succeeded
  std::string point;     // as the hook named it on standard error
};

// Runs `work` in a child process killed at the crash point `point`.
Ending run_killed_at(long point, const std::function<Status()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  std::fflush(nullptr);  // the hook flushes every stream, so the child must inherit none full
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDERR_FILENO);
    CrashDisk crash(disk(), point);
    DiskOverride use(crash);
    ::_exit(work().ok() ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  Ending ending;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    ending.point.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ending.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) ending.exit_status = WEXITSTATUS(status);
  return ending;
}

class KilledRecordFile : public RecordFileTest {
 protected:
  // Kills `work` at each of its points in turn, from a fresh `prepare` each time, and calls
  // `check` after each kill. The number of points tried.
  long at_every_point(const std::function<void()>& prepare, const std::function<Status()>& work,
                      const std::function<void(const std::string& point)>& check) {
    for (long point = 1; point < 1000; ++point) {
      prepare();
      const Ending ending = run_killed_at(point, work);
      if (!ending.killed) {
        EXPECT_EQ(ending.exit_status, 0) << "the work failed when nothing stopped it";
        return point - 1;
      }
      EXPECT_EQ(lock_seen_from_another_process(), LockSeen::kFree) << ending.point;
      check(ending.point);
      points_seen_.insert(ending.point.substr(ending.point.find(": ", 8) + 2));
    }
    ADD_FAILURE() << "the work never finished";
    return 0;
  }

  bool seen(const std::string& point) const { return points_seen_.count(point + "\n") > 0; }

  std::set<std::string> points_seen_;
};

TEST_F(KilledRecordFile, AnAppendKilledAnywhereKeepsTheRecordsAndAddsAtMostTheNewOne) {
  const long points = at_every_point(
      [] { put_file("box", "aaaaabbbbb"); }, [] { return append_record("box", bytes_of("ccccc")); },
      [&](const std::string& point) {
        const std::string left = file_bytes("box");
        EXPECT_TRUE(left == "aaaaabbbbb" || left == "aaaaabbbbbcc" || left == "aaaaabbbbbccccc")
            << point << left;
        // The next append cuts off half a record, so the file is whole records again.
        ASSERT_TRUE(append_record("box", bytes_of("ddddd")).ok()) << point;
        const std::string then = file_bytes("box");
        EXPECT_TRUE(then == "aaaaabbbbbddddd" || then == "aaaaabbbbbcccccddddd") << point << then;
      });
  std::cout << "append: killed at each of " << points
            << " points, the next append left whole records\n";
  RecordProperty("append_crash_points", static_cast<int>(points));
  EXPECT_TRUE(seen("midway write box"));
  EXPECT_TRUE(seen("after unlock zjmail lock"));
}

TEST_F(KilledRecordFile, ARewriteKilledAnywhereLeavesTheOldFileOrTheNew) {
  const long points = at_every_point(
      [] {
        put_file("box", "aaaaabbbbbccccc");
        std::filesystem::remove("tmp");
      },
      [this] { return drop("b"); },
      [&](const std::string& point) {
        const std::string left = file_bytes("box");
        EXPECT_TRUE(left == "aaaaabbbbbccccc" || left == "aaaaaccccc") << point << left;
        if (left == "aaaaaccccc") {
          EXPECT_EQ(file_mode("box"), 0600u) << point;
        }
        // Whatever the crash left in the temporary file, the next rewrite does not read it.
        ASSERT_TRUE(drop("a").ok()) << point;
        EXPECT_EQ(file_bytes("box"), left == "aaaaaccccc" ? "ccccc" : "bbbbbccccc") << point;
        EXPECT_FALSE(file_exists("tmp")) << point;
      });
  std::cout << "rewrite: killed at each of " << points << " points, every one left the old "
            << "file or the new\n";
  RecordProperty("rewrite_crash_points", static_cast<int>(points));
  EXPECT_TRUE(seen("midway write tmp"));
  EXPECT_TRUE(seen("before rename tmp box"));
  EXPECT_TRUE(seen("after rename tmp box"));
}

}  // namespace
}  // namespace files
