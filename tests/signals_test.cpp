// Signals and limits from outside, against the real program: a termination signal ends it
// while it waits for the folder's lock held by a program that was stopped, and a file-size
// limit is a failed write with the screen's failure text, not a death halfway through a record.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>

#include "files/dir_lock.h"
#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

// A process that takes the folder's lock and stops itself (SIGSTOP) holding it, as a program
// suspended from its terminal would; killed at the end.
class StoppedHolder {
 public:
  explicit StoppedHolder(const std::filesystem::path& folder) {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::unique_ptr<files::DirLock> lock;
      if (::chdir(folder.c_str()) != 0 ||
          !files::lock_posix_dir(files::LockSet::whole(), &lock).ok())
        ::_exit(1);
      ::raise(SIGSTOP);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid_, &status, WUNTRACED);
    stopped_ = WIFSTOPPED(status);
  }
  ~StoppedHolder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool stopped() const { return stopped_; }

 private:
  pid_t pid_ = -1;
  bool stopped_ = false;
};

TEST(Signals, EndTheProgramWhileItWaitsForTheFoldersLock) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ProgramFolder folder;
    const std::string accounts = account_image("Jo", "Li", "jo@x.y", "pw");
    folder.write_file("zjmail.txt", accounts);
    StoppedHolder holder(folder.path());
    ASSERT_TRUE(holder.stopped());
    StartedRun started =
        folder.start(splash_key() + register_user("Bo", "bo@x.y") + "k" + exit_choice(), "");
    // Long enough to be inside the wait, far short of its 30 s.
    ::usleep(500 * 1000);
    ::kill(started.pid(), sig);
    const ProgramRun run = started.wait_at_most(std::chrono::seconds(10));
    EXPECT_FALSE(run.timed_out) << strsignal(sig);
    EXPECT_EQ(run.status, 128 + sig) << strsignal(sig) << ": " << run.error_output;
    EXPECT_EQ(folder.read_file("zjmail.txt"), accounts) << strsignal(sig);
    EXPECT_FALSE(folder.exists("sbo@x.y")) << strsignal(sig);
  }
}

// A signal pending as the program starts stands for one that comes in its first milliseconds,
// before its handlers are in place: it ends the program at its first wait, as any other does.
TEST(Signals, EndTheProgramWhenTheyComeAsItStarts) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    ProgramFolder folder;
    folder.write_file("keys", splash_key() + exit_choice());
    const pid_t pid = ::fork();
    if (pid == 0) {
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, sig);
      if (::chdir(folder.path().c_str()) != 0 || ::sigprocmask(SIG_BLOCK, &held, nullptr) != 0)
        ::_exit(127);
      ::raise(sig);
      const int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, 2) < 0) ::_exit(127);
      ::execl(ZJMAIL_BINARY, ZJMAIL_BINARY, "--keys=keys", "--trace=trace",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(sig);
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << strsignal(sig) << ": " << folder.read_file(".err");
    EXPECT_NE(folder.read_file("trace").find(
                  "{\"op\":\"exit\",\"status\":" + std::to_string(128 + sig) + "}"),
              std::string::npos)
        << strsignal(sig);
  }
}

// The program under a file-size limit that the account file has nearly reached. Run without
// the test helper's trace, which the limit would cut short too.
TEST(FileSizeLimit, MakesAWriteFailAsOnAFullDisk) {
  ProgramFolder folder;
  const std::string accounts = account_image("Jo", "Li", "jo@x.y", "pw");
  folder.write_file("zjmail.txt", accounts);
  const std::string keys = splash_key() + register_user("Bo", "bo@x.y") + "k" + exit_choice();
  folder.write_file("keys", keys);
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limit{accounts.size() + 50, RLIM_INFINITY};
    if (::chdir(folder.path().c_str()) != 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execl(ZJMAIL_BINARY, ZJMAIL_BINARY, "--keys=keys", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(folder.read_file("zjmail.txt"), accounts);  // the part written was taken back
  EXPECT_FALSE(folder.exists("sbo@x.y"));               // no welcome without an account
}

}  // namespace
