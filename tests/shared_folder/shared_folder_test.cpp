// The shared folder as installed, in miniature, run as root without touching /etc: two users
// and a group that no account or group of the machine has, a copy of a build of the program
// whose shared folder is a scratch folder, made set-group-id to that group, and each user
// running it with `setpriv`. Mail goes from one user to the other through the folder, which
// neither can read directly; the screen process keeps no group; a folder not as installed
// refuses start-up; a wrong password costs the helper's pause whatever the delay scale. Export
// reads a user's own mail through the helper and writes it as the user; check needs the
// administrator's password or root, and its repair leaves the folder the program's group's.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/folder/helper.h"
#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

const fs::path kBase = ZJMAIL_SHARED_TEST_DIR;
const fs::path kFolder = kBase / "folder";
const fs::path kAdminFile = kBase / "admin-password";
const fs::path kProgram = kBase / "bin" / "zjmail";
constexpr char kAdminPassword[] = "wizard";

struct User {
  uid_t uid;
  gid_t gid;  // the user's own group
  fs::path home;
};

// Numbers from 61000 up that no account, or no group, has.
std::vector<unsigned> unused(int count, bool group) {
  std::vector<unsigned> found;
  for (unsigned id = 61000; static_cast<int>(found.size()) < count && id < 65000; ++id) {
    if (group ? ::getgrgid(id) == nullptr : ::getpwuid(id) == nullptr) found.push_back(id);
  }
  return found;
}

struct Seen {
  uid_t owner;
  gid_t group;
  unsigned mode;
};

Seen seen(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777)};
}

void set_owner(const fs::path& path, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

std::string gid_line(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("Gid:")) return line;
  return "";
}

class SharedFolder : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "runs as root only: it makes users and groups of its own";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/setpriv";
    const auto uids = unused(2, false), gids = unused(3, true);
    ASSERT_EQ(uids.size(), 2u);
    ASSERT_EQ(gids.size(), 3u);
    group_ = gids[0];
    fs::remove_all(kBase);
    fs::create_directories(kFolder);
    fs::create_directories(kProgram.parent_path());
    set_owner(kBase, 0, 0, 0755);
    set_owner(kProgram.parent_path(), 0, 0, 0755);
    set_owner(kFolder, 0, group_, 02770);
    write_admin_file(std::string(kAdminPassword) + "\n");
    fs::copy_file(ZJMAIL_SCRATCH_PROGRAM, kProgram);
    set_owner(kProgram, 0, group_, 02755);
    struct statvfs fsinfo {};
    ASSERT_EQ(::statvfs(kProgram.c_str(), &fsinfo), 0);
    if (fsinfo.f_flag & ST_NOSUID)
      GTEST_SKIP() << "the file system of " << kBase << " ignores set-id bits (mounted nosuid)";
    for (int n = 0; n < 2; ++n) {
      users_.push_back({uids[n], gids[n + 1], kBase / ("home" + std::to_string(n))});
      fs::create_directory(users_[n].home);
      set_owner(users_[n].home, uids[n], gids[n + 1], 0700);
    }
  }

  void TearDown() override {
    std::error_code ec;
    fs::remove_all(kBase, ec);
  }

  void write_admin_file(const std::string& text) {
    std::ofstream(kAdminFile, std::ios::trunc) << text;
    set_owner(kAdminFile, 0, group_, 0640);
  }

  // The program's command line for `user`, its standard error in the user's folder.
  pid_t start_as(const User& user, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, int stdin_fd = -1) {
    std::vector<std::string> argv = {"/usr/bin/setpriv",
                                     "--reuid=" + std::to_string(user.uid),
                                     "--regid=" + std::to_string(user.gid),
                                     "--clear-groups",
                                     kProgram.string(),
                                     "--shared",
                                     "--trace=trace.jsonl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(user.home.c_str()) != 0) ::_exit(127);
      const int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int out = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (stdin_fd >= 0) ::dup2(stdin_fd, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      for (const auto& setting : env) ::putenv(const_cast<char*>(setting.c_str()));
      std::vector<char*> raw;
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      ::execv(raw[0], raw.data());
      ::_exit(127);
    }
    return pid;
  }

  ProgramRun finish(const User& user, pid_t pid) {
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ProgramRun run;
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    std::ifstream err(user.home / "err");
    run.error_output.assign(std::istreambuf_iterator<char>(err), {});
    std::ifstream trace(user.home / "trace.jsonl");
    for (std::string line; std::getline(trace, line);) run.trace.push_back(Json::parse(line));
    return run;
  }

  ProgramRun run_as(const User& user, const std::string& keys,
                    const std::vector<std::string>& env = {}) {
    const fs::path keys_file = user.home / "keys";
    std::ofstream(keys_file, std::ios::trunc) << keys;
    EXPECT_EQ(::chown(keys_file.c_str(), user.uid, user.gid), 0);
    std::error_code ec;
    fs::remove(user.home / "trace.jsonl", ec);
    return finish(user, start_as(user, {"--keys=keys"}, env));
  }

  // A command beside the screens as `user` (root, for a user id of 0), `input` on its
  // standard input; its standard output is in `out`.
  ProgramRun tool_as(const User& user, const std::vector<std::string>& args,
                     const std::string& input, std::string* out = nullptr) {
    const fs::path in = user.home / "in";
    std::ofstream(in, std::ios::trunc) << input;
    const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const ProgramRun run = finish(user, start_as(user, args, {}, fd));
    ::close(fd);
    if (out != nullptr) {
      std::ifstream written(user.home / "out");
      out->assign(std::istreambuf_iterator<char>(written), {});
    }
    return run;
  }

  // 0 when `user` can open the file for reading, else the error.
  int open_as(const User& user, const fs::path& file) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
          ::setresuid(user.uid, user.uid, user.uid) != 0)
        ::_exit(255);
      ::_exit(::open(file.c_str(), O_RDONLY) >= 0 ? 0 : errno);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    return WEXITSTATUS(wstatus);
  }

  void register_both() {
    ASSERT_EQ(
        run_as(ann(), splash_key() + register_user("Ann", "ann@x.org") + exit_choice()).status, 1);
    ASSERT_EQ(
        run_as(bob(), splash_key() + register_user("Bob", "bob@x.org") + exit_choice()).status, 1);
  }

  const User& ann() const { return users_[0]; }
  const User root() const { return {0, 0, kBase / "home0"}; }
  const User& bob() const { return users_[1]; }

  gid_t group_ = 0;
  std::vector<User> users_;
};

constexpr char kInboxAndLeave[] = "2\n0\n";

TEST_F(SharedFolder, TwoUsersExchangeMailThatNeitherCanReadDirectly) {
  register_both();
  const auto sent =
      run_as(ann(), splash_key() + sign_in("ann@x.org") + send_mail("bob@x.org", "Ann-to-Bob") +
                        log_out() + exit_choice());
  EXPECT_TRUE(sent.drew(kSentReport)) << sent.error_output;
  const auto answered =
      run_as(bob(), splash_key() + sign_in("bob@x.org") + kInboxAndLeave +
                        send_mail("ann@x.org", "Bob-to-Ann") + log_out() + exit_choice());
  EXPECT_NE(answered.console_text().find("Ann-to-Bob"), std::string::npos);
  EXPECT_NE(answered.console_text().find("ann@x.org"), std::string::npos);
  EXPECT_TRUE(answered.drew(kSentReport));
  const auto read = run_as(
      ann(), splash_key() + sign_in("ann@x.org") + kInboxAndLeave + log_out() + exit_choice());
  EXPECT_NE(read.console_text().find("Bob-to-Ann"), std::string::npos);
  EXPECT_EQ(read.console_text().find("Ann-to-Bob"), std::string::npos) << "bob's inbox is his";

  // Every file of the folder is the group's, and no user opens one: not even the folder.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kFolder)) {
    const Seen file = seen(entry.path());
    EXPECT_EQ(file.mode, 0660u) << entry.path();
    EXPECT_EQ(file.group, group_) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 6) << "the account file, the lock and four mailboxes";
  for (const User& user : users_) {
    for (const char* name : {"zjmail.txt", "sann@x.org", "sbob@x.org", "ann@x.org", "bob@x.org"})
      EXPECT_EQ(open_as(user, kFolder / name), EACCES) << name << " as " << user.uid;
  }
}

// The files belong to the user whose program made them, so the folder alone keeps their owner
// out; past it, a file of one user is closed to the other.
TEST_F(SharedFolder, PastTheFolderAUsersFileIsClosedToTheOther) {
  register_both();
  ASSERT_EQ(::chmod(kFolder.c_str(), 02771), 0);
  int closed = 0;
  for (const auto& entry : fs::directory_iterator(kFolder)) {
    for (const User& user : users_) {
      if (seen(entry.path()).owner == user.uid) continue;
      EXPECT_EQ(open_as(user, entry.path()), EACCES) << entry.path() << " as " << user.uid;
      ++closed;
    }
  }
  EXPECT_GE(closed, 3) << "the account file and both inboxes";
}

TEST_F(SharedFolder, TheAdministratorsPasswordComesFromItsFileAlone) {
  register_both();
  const auto with_setting = run_as(ann(), splash_key() + "1\nadmin\nmorel\rk" + exit_choice(),
                                   {"ZJMAIL_ADMIN_PASSWORD=morel"});
  EXPECT_TRUE(with_setting.drew("Invalid User Id And Password.")) << with_setting.error_output;
  const auto with_file = run_as(
      ann(), splash_key() + "1\nadmin\n" + kAdminPassword + "\r4\nk" + log_out() + exit_choice());
  const std::string users = with_file.console_text();
  EXPECT_NE(users.find("ann@x.org"), std::string::npos) << with_file.error_output;
  EXPECT_NE(users.find("bob@x.org"), std::string::npos);
  EXPECT_NE(users.find("********"), std::string::npos);
}

// The helper keeps the group; the screen process, which reads the keys, has none of it.
TEST_F(SharedFolder, TheScreenProcessHoldsNoGroupAndTracesWithTheUsersOwn) {
  int keys[2];
  ASSERT_EQ(::pipe2(keys, O_CLOEXEC), 0);
  const pid_t pid = start_as(ann(), {"--keys=-"}, {}, keys[0]);
  ::close(keys[0]);
  // Waits until the program reads its keys: start-up is over by then.
  const std::string reading = std::to_string(SYS_read) + " 0x0 ";
  std::string syscall;
  for (int tries = 0; tries < 1000 && !syscall.starts_with(reading); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::getline(in, syscall);
  }
  ASSERT_TRUE(syscall.starts_with(reading)) << syscall;
  const std::string g = std::to_string(ann().gid), p = std::to_string(group_);
  EXPECT_EQ(gid_line(pid), "Gid:\t" + g + "\t" + g + "\t" + g + "\t" + g);
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  pid_t helper = 0;
  ASSERT_TRUE(children >> helper) << "no helper";
  EXPECT_EQ(gid_line(helper), "Gid:\t" + g + "\t" + p + "\t" + p + "\t" + p);
  const std::string exit_keys = splash_key() + exit_choice();
  ASSERT_EQ(::write(keys[1], exit_keys.data(), exit_keys.size()),
            static_cast<ssize_t>(exit_keys.size()));
  ::close(keys[1]);
  EXPECT_EQ(finish(ann(), pid).status, 1);
  const Seen trace = seen(ann().home / "trace.jsonl");
  EXPECT_EQ(trace.owner, ann().uid);
  EXPECT_EQ(trace.group, ann().gid);
}

TEST_F(SharedFolder, AFolderNotAsInstalledRefusesStartUp) {
  const struct {
    const char* what;
    uid_t owner;
    bool other_group;
    mode_t mode;
  } cases[] = {
      {"owned by a user", 1, false, 02770},
      {"of another group", 0, true, 02770},
      {"readable by others", 0, false, 02775},
      {"without its set-group-id bit", 0, false, 0770},
  };
  for (const auto& c : cases) {
    set_owner(kFolder, c.owner == 1 ? ann().uid : 0, c.other_group ? ann().gid : group_, c.mode);
    const auto run = run_as(ann(), splash_key() + exit_choice());
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_TRUE(run.error_output.starts_with("zjmail: the shared folder ")) << run.error_output;
    EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1) << c.what;
    EXPECT_TRUE(run.trace.empty()) << c.what << ": no screen was shown";
  }
  set_owner(kFolder, 0, group_, 02770);
  EXPECT_EQ(run_as(ann(), splash_key() + exit_choice()).status, 1);
  set_owner(kAdminFile, 0, group_, 0644);
  const auto exposed = run_as(ann(), splash_key() + exit_choice());
  EXPECT_EQ(exposed.status, 2);
  EXPECT_NE(exposed.error_output.find("administrator's file"), std::string::npos);
}

// The screens' pauses take no time headless, and the delay scale is none of the set-group-id
// program's business: the pause a wrong password costs is the helper's own.
TEST_F(SharedFolder, AFailedSignInTakesTheHelpersPauseWhateverTheDelayScale) {
  register_both();
  const auto began = Clock::now();
  const auto failed = run_as(ann(), splash_key() + "1\nann@x.org\nwrong\rk" + exit_choice(),
                             {"ZJMAIL_DELAY_SCALE=0"});
  const auto took = Clock::now() - began;
  EXPECT_TRUE(failed.drew("Invalid User Id And Password.")) << failed.error_output;
  EXPECT_GE(took, app::kSignInPause);
}

TEST_F(SharedFolder, AFullMailboxRefusesTheMessageAndSaysWhy) {
  write_admin_file(std::string(kAdminPassword) + "\nmailbox-limit=1K\n");
  register_both();  // bob's inbox holds the welcome message: 389 bytes
  const auto run =
      run_as(ann(), splash_key() + sign_in("ann@x.org") + send_mail("bob@x.org", "fits") +
                        send_mail("bob@x.org", "too-many") + log_out() + exit_choice());
  EXPECT_EQ(count_of(run.drawn_texts(), kSentReport), 1) << run.error_output;
  EXPECT_EQ(count_of(run.drawn_texts(), "Message Could Not Be Sent."), 1);
  EXPECT_NE(run.console_text().find("is full"), std::string::npos);
  EXPECT_EQ(fs::file_size(kFolder / "sbob@x.org"), 2u * 389u);
}

// Bob's password is his own here, so that Ann's is wrong for his address.
constexpr char kBobsKeys[] = "2\nBob\rBob\rCity\rbob@x.org\nbobpw\r";

TEST_F(SharedFolder, AUserExportsItsOwnMailAndWritesItAsItself) {
  ASSERT_EQ(run_as(ann(), splash_key() + register_user("Ann", "ann@x.org") + exit_choice()).status,
            1);
  ASSERT_EQ(run_as(bob(), splash_key() + std::string(kBobsKeys) + exit_choice()).status, 1);
  ASSERT_TRUE(run_as(ann(), splash_key() + sign_in("ann@x.org") +
                                send_mail("bob@x.org", "Ann-to-Bob") + log_out() + exit_choice())
                  .drew(kSentReport));
  const auto exported =
      tool_as(bob(), {"export", "--password-stdin", "bob@x.org", "bob.mbox"}, "bobpw\n");
  ASSERT_EQ(exported.status, 0) << exported.error_output;
  std::ifstream in(bob().home / "bob.mbox");
  const std::string mbox(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(mbox.find("\nSubject: WELCOME\n"), std::string::npos) << mbox;
  EXPECT_NE(mbox.find("\nFrom: ann@x.org\nTo: bob@x.org\nSubject: Ann-to-Bob\n"), std::string::npos)
      << mbox;
  EXPECT_NE(mbox.find("\nDate: "), std::string::npos) << "the year rule had the mailbox's age";
  // Made after the group was given up: the user's own, in group too.
  const Seen out = seen(bob().home / "bob.mbox");
  EXPECT_EQ(out.owner, bob().uid);
  EXPECT_EQ(out.group, bob().gid);
  EXPECT_EQ(out.mode, 0600u);

  std::string sent;
  const auto to_stdout =
      tool_as(ann(), {"export", "--sent", "--password-stdin", "ann@x.org"}, "pw\n", &sent);
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.error_output;
  EXPECT_NE(sent.find("Subject: Ann-to-Bob"), std::string::npos) << sent;
}

// A wrong password, or one user's password for another's address, exports nothing, after the
// helper's pause.
TEST_F(SharedFolder, NoPasswordButTheAccountsOwnExportsItsMail) {
  ASSERT_EQ(run_as(ann(), splash_key() + register_user("Ann", "ann@x.org") + exit_choice()).status,
            1);
  ASSERT_EQ(run_as(bob(), splash_key() + std::string(kBobsKeys) + exit_choice()).status, 1);
  const struct {
    const char* address;
    const char* password;
  } cases[] = {{"ann@x.org", "wrong"}, {"bob@x.org", "pw"}, {"admin", "morel"}};
  for (const auto& c : cases) {
    const auto began = Clock::now();
    std::string out;
    const auto run = tool_as(ann(), {"export", "--password-stdin", c.address, "stolen.mbox"},
                             std::string(c.password) + "\n", &out);
    EXPECT_GE(Clock::now() - began, app::kSignInPause) << c.address;
    EXPECT_EQ(run.status, 2) << c.address;
    EXPECT_EQ(run.error_output, "zjmail: export: wrong address or password\n") << c.address;
    EXPECT_FALSE(fs::exists(ann().home / "stolen.mbox")) << c.address;
    EXPECT_EQ(out, "") << c.address;
  }
  // An account file that cannot be read checks nobody, and says so.
  fs::rename(kFolder / "zjmail.txt", kBase / "accounts");
  fs::create_directory(kFolder / "zjmail.txt");
  const auto unusable =
      tool_as(ann(), {"export", "--password-stdin", "ann@x.org", "stolen.mbox"}, "pw\n");
  EXPECT_EQ(unusable.status, 2);
  EXPECT_NE(unusable.error_output.find("account file cannot be read"), std::string::npos)
      << unusable.error_output;
  EXPECT_FALSE(fs::exists(ann().home / "stolen.mbox"));
}

// A folder as the program keeps it is healthy by the shared folder's rules (the group's, 0660),
// for the administrator's password or root alone.
TEST_F(SharedFolder, CheckNeedsTheAdministratorsPasswordOrRoot) {
  register_both();
  std::string out;
  const auto began = Clock::now();
  const auto refused = tool_as(ann(), {"check", "--password-stdin"}, "pw\n", &out);
  EXPECT_GE(Clock::now() - began, app::kSignInPause);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.error_output.starts_with("zjmail: check: wrong administrator password"))
      << refused.error_output;
  EXPECT_EQ(out, "");
  const auto no_terminal = tool_as(ann(), {"check"}, "");
  EXPECT_EQ(no_terminal.status, 2) << "no terminal to ask on, and no password taken otherwise";

  const auto checked =
      tool_as(ann(), {"check", "--password-stdin"}, std::string(kAdminPassword) + "\n", &out);
  EXPECT_EQ(checked.status, 0) << out << checked.error_output;
  EXPECT_EQ(out, "");
  const auto by_root = tool_as(root(), {"check"}, "", &out);
  EXPECT_EQ(by_root.status, 0) << out << by_root.error_output;
  EXPECT_NE(by_root.error_output.find("run by root"), std::string::npos);

  ASSERT_EQ(::chmod((kFolder / "sann@x.org").c_str(), 0640), 0);
  EXPECT_EQ(tool_as(ann(), {"check", "--password-stdin"}, std::string(kAdminPassword) + "\n", &out)
                .status,
            1);
  EXPECT_NE(out.find("sann@x.org: its mode (mode 0640; the folder needs 0660)"), std::string::npos)
      << out;
}

// What the repair sets, or makes, is the program's group's, so every user's helper can use it
// afterwards: the account file closed to the group keeps everyone out until it is repaired.
TEST_F(SharedFolder, RepairLeavesTheFolderUsableByTheProgram) {
  register_both();  // Ann's program made the account file, so Ann may set its mode
  ASSERT_TRUE(run_as(ann(), splash_key() + sign_in("ann@x.org") +
                                send_mail("bob@x.org", "Ann-to-Bob") + log_out() + exit_choice())
                  .drew(kSentReport));
  set_owner(kFolder / "zjmail.txt", ann().uid, ann().gid, 0600);
  fs::copy_file(kFolder / "sann@x.org", kFolder / "sgone@x.org");
  set_owner(kFolder / "sgone@x.org", ann().uid, ann().gid, 0644);
  const std::string inbox_and_out =
      splash_key() + sign_in("bob@x.org") + kInboxAndLeave + log_out() + exit_choice();
  EXPECT_TRUE(run_as(bob(), inbox_and_out).drew("Account File Cannot Be Used."));

  // The files named are the group's, 0660, in the group's folder of orphans made by `maker`.
  const auto expect_the_groups = [&](std::vector<const char*> names, uid_t maker) {
    for (const char* name : names) {
      const Seen file = seen(kFolder / name);
      EXPECT_EQ(file.mode, 0660u) << name;
      EXPECT_EQ(file.group, group_) << name;
    }
    const Seen orphans = seen(kFolder / "zjmail orphans");
    EXPECT_EQ(orphans.owner, maker);
    EXPECT_EQ(orphans.group, group_);
    EXPECT_EQ(orphans.mode, 02770u);
  };
  std::string out;
  const auto repaired = tool_as(ann(), {"check", "--repair", "--password-stdin"},
                                std::string(kAdminPassword) + "\n", &out);
  EXPECT_EQ(repaired.status, 0) << out << repaired.error_output;
  expect_the_groups({"zjmail.txt", "zjmail orphans/sgone@x.org"}, ann().uid);
  const auto listed = run_as(bob(), inbox_and_out);
  EXPECT_NE(listed.console_text().find("Ann-to-Bob"), std::string::npos) << listed.error_output;

  // Root mends what another user's program made, and the folder it makes is the group's too.
  fs::remove_all(kFolder / "zjmail orphans");
  set_owner(kFolder / "sbob@x.org", bob().uid, bob().gid, 0640);
  const auto by_ann = tool_as(ann(), {"check", "--repair", "--password-stdin"},
                              std::string(kAdminPassword) + "\n", &out);
  EXPECT_EQ(by_ann.status, 1) << "another user's file is not Ann's to change";
  EXPECT_NE(out.find("not repaired: sbob@x.org: "), std::string::npos) << out;
  fs::copy_file(kFolder / "sbob@x.org", kFolder / "sgone@x.org");
  set_owner(kFolder / "sgone@x.org", bob().uid, bob().gid, 0600);
  const auto by_root = tool_as(root(), {"check", "--repair"}, "", &out);
  EXPECT_EQ(by_root.status, 0) << out << by_root.error_output;
  expect_the_groups({"sbob@x.org", "zjmail orphans/sgone@x.org"}, 0);
  const auto bob_lists = run_as(bob(), inbox_and_out);
  EXPECT_NE(bob_lists.console_text().find("Ann-to-Bob"), std::string::npos)
      << bob_lists.error_output;
}

}  // namespace
