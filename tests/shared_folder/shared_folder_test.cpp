// The shared folder through its service, as the screens and the commands use it: mail between
// two users whose files neither can open, every file the service's, its administrator password
// from its own file, export and check as installed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "testing/key_script.h"
#include "tests/shared_folder/service_fixture.h"

namespace testing_support {
namespace {

using SharedFolder = ServiceFixture;

// What a test compares of a file: its owner and its permission bits. The mode keeps the set-id and
// sticky bits too (07777), so a stray one among them also breaks an equality with 0600.
struct Seen {
  uid_t owner;
  unsigned mode;
};

// Uses lstat, so a symbolic link is judged itself and not by its target. When the path is missing
// the expectation fails but the test goes on with the zeroed struct, which reads as owner 0 and
// mode 0.
Seen seen(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, static_cast<unsigned>(st.st_mode & 07777)};
}

// Gives the first line of the process's /proc status that starts with `key`, without its newline.
// A process that has gone gives "", so a comparison with a full line fails instead of passing
// unnoticed.
std::string status_line(pid_t pid, const char* key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key)) return line;
  return "";
}

// Answers for the menu after sign-in, each ended by Enter: 2 lists the inbox, 0 goes back, so that
// log_out() or send_mail() can follow.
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
  EXPECT_TRUE(answered.drew(kSentReport));
  const auto read = run_as(
      ann(), splash_key() + sign_in("ann@x.org") + kInboxAndLeave + log_out() + exit_choice());
  EXPECT_NE(read.console_text().find("Bob-to-Ann"), std::string::npos);
  // Ann typed this subject in an earlier run, not in this one, so finding it here could only mean
  // that she was shown mail that is not hers.
  EXPECT_EQ(read.console_text().find("Ann-to-Bob"), std::string::npos) << "bob's inbox is his";

  // Every file of the folder is the service's alone, and no user opens one.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder())) {
    const Seen file = seen(entry.path());
    EXPECT_EQ(file.owner, service_uid()) << entry.path();
    EXPECT_EQ(file.mode, 0600u) << entry.path();
    ++files;
  }
  // The count keeps the loop above from passing on an empty folder: zjmail.txt, the lock, and for
  // each user the mailbox with and without the leading s make 1 + 1 + 4 = 6.
  EXPECT_GE(files, 6) << "the account file, the lock and four mailboxes";
  // Expecting EACCES exactly, not just some error, also proves that each name exists: a misspelt
  // or missing file would give ENOENT.
  for (const Login& user : {ann(), bob()})
    for (const char* name : {"zjmail.txt", "sann@x.org", "sbob@x.org", "ann@x.org", "bob@x.org"})
      EXPECT_EQ(open_as(user, folder() / name), EACCES) << name << " as " << user.uid;
}

TEST_F(SharedFolder, TheServiceRunsAsItsOwnUserAndTheProgramAsItsUser) {
  const std::string id = std::to_string(service_uid());
  // The four numbers are the real, effective, saved and file system user ids. All must match: a
  // saved id of another user would let the process switch back to it.
  EXPECT_EQ(status_line(service_pid(), "Uid:"), "Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id);
  // The kernel ends the group list with a space even when it is empty, hence the tab and space
  // with no number.
  EXPECT_EQ(status_line(service_pid(), "Groups:"), "Groups:\t ") << "no group but its own";
  register_both();
  // The program's trace is the user's own: it never ran as anyone else.
  const Seen trace = seen(ann().home / "trace.jsonl");
  EXPECT_EQ(trace.owner, ann().uid);
}

// Where the system does not start it, root does: it makes its socket, then is its user for good.
TEST_F(SharedFolder, StartedByRootTheServiceMakesItsSocketAndBecomesItsUser) {
  // The running service goes first, then its socket's folder, so that the modes and owners checked
  // below can only come from the start by root.
  stop_service();
  fs::remove_all(folder().parent_path() / "run");  // it makes the socket's folder too
  ASSERT_TRUE(start_service_as_root()) << service_errors();
  EXPECT_EQ(seen(folder().parent_path() / "run").mode, 0755u);
  const std::string id = std::to_string(service_uid());
  EXPECT_EQ(status_line(service_pid(), "Uid:"), "Uid:\t" + id + "\t" + id + "\t" + id + "\t" + id);
  const Seen socket = seen(folder().parent_path() / "run" / "folder");
  // Root as the socket's owner shows it was made before the change of user. Connecting needs write
  // permission on the socket, so 0666 lets every login in.
  EXPECT_EQ(socket.owner, 0u);
  EXPECT_EQ(socket.mode, 0666u);
  register_both();
  EXPECT_EQ(seen(folder() / "zjmail.txt").owner, service_uid());
}

TEST_F(SharedFolder, TheAdministratorsPasswordComesFromItsFileAlone) {
  register_both();
  // The password ends with \r, and the k after it answers the refusal's notice before the menu
  // takes the exit choice.
  const auto with_default = run_as(ann(), splash_key() + "1\nadmin\nmorel\rk" + exit_choice());
  EXPECT_TRUE(with_default.drew("Invalid User Id And Password.")) << with_default.error_output;
  const auto with_file = run_as(
      ann(), splash_key() + "1\nadmin\n" + kAdminPassword + "\r4\nk" + log_out() + exit_choice());
  const std::string users = with_file.console_text();
  EXPECT_NE(users.find("ann@x.org"), std::string::npos) << with_file.error_output;
  EXPECT_NE(users.find("bob@x.org"), std::string::npos);
  // Typing "wizard" draws seven stars, one for each of its six keys and one for Enter, so eight in
  // a row come from the list of users.
  EXPECT_NE(users.find("********"), std::string::npos);
}

TEST_F(SharedFolder, AFolderNotAsInstalledKeepsTheServiceFromStarting) {
  // Each case departs from the installed state in one column only and keeps accepted values in the
  // others, so the message expected can be put down to that one departure.
  const struct {
    const char* what;
    bool others_own_it;
    mode_t mode;
    mode_t admin_mode;
    const char* said;
  } cases[] = {
      {"the folder of another user", true, 0700, 0600, "must belong to the folder service's user"},
      {"a folder others may read", false, 0755, 0600, "must have mode 0700 or 0750"},
      {"an administrator's file others may read", false, 0700, 0644, "administrator's file"},
  };
  for (const auto& c : cases) {
    stop_service();
    // Owner and both modes are set anew in every round, so nothing a former case spoiled carries
    // over into this one.
    ASSERT_EQ(::chown(folder().c_str(), c.others_own_it ? ann().uid : service_uid(), 0), 0);
    ASSERT_EQ(::chmod(folder().c_str(), c.mode), 0);
    ASSERT_EQ(::chmod((folder().parent_path() / "admin-password").c_str(), c.admin_mode), 0);
    EXPECT_FALSE(start_service()) << c.what;
    const std::string said = service_errors();
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << said;
    // One line of its own (the activation's lines come before it).
    EXPECT_EQ(count_of(said, "zjmail-folder-service: "), 1) << c.what << said;
    const auto run = run_as(ann(), splash_key() + exit_choice());
    // Status 2 is the program's refusal to start; a normal exit from the start menu gives 1, as
    // the last line of this test expects.
    EXPECT_EQ(run.status, 2) << c.what;
    EXPECT_TRUE(run.error_output.starts_with("zjmail: the folder service is not running"))
        << run.error_output;
    EXPECT_TRUE(run.trace.empty()) << c.what << ": no screen was shown";
  }
  ASSERT_EQ(::chown(folder().c_str(), service_uid(), 0), 0);
  // The cases used 0700 as the good mode; restoring with 0750 covers the other mode that the
  // service accepts.
  ASSERT_EQ(::chmod(folder().c_str(), 0750), 0);
  ASSERT_EQ(::chmod((folder().parent_path() / "admin-password").c_str(), 0600), 0);
  ASSERT_TRUE(start_service()) << service_errors();
  EXPECT_EQ(run_as(ann(), splash_key() + exit_choice()).status, 1);
}

TEST_F(SharedFolder, AFullMailboxRefusesTheMessageAndSaysWhy) {
  // The limit has room for two messages of 389 bytes but not three: the welcome and "fits" make
  // 778, and "too-many" would make 1167, over 1024.
  write_config("mailbox_limit = 1KiB\n");
  ASSERT_TRUE(start_service()) << service_errors();
  register_both();  // bob's inbox holds the welcome message: 389 bytes
  const auto run =
      run_as(ann(), splash_key() + sign_in("ann@x.org") + send_mail("bob@x.org", "fits") +
                        send_mail("bob@x.org", "too-many") + log_out() + exit_choice());
  EXPECT_EQ(count_of(run.drawn_texts(), kSentReport), 1) << run.error_output;
  EXPECT_EQ(count_of(run.drawn_texts(), "Message Could Not Be Sent."), 1);
  EXPECT_NE(run.console_text().find("is full"), std::string::npos);
  // The size is still that of two whole messages, so the refused one left no part of itself
  // behind.
  EXPECT_EQ(fs::file_size(folder() / "sbob@x.org"), 2u * 389u);
}

// Bob's password is his own here, so that Ann's is wrong for his address.
constexpr char kBobsKeys[] = "2\nBob\rBob\rCity\rbob@x.org\nbobpw\r";

TEST_F(SharedFolder, AUserExportsItsOwnMailAndWritesItAsItself) {
  // The two register one by one here, since Bob needs a password that differs from Ann's. Status 1
  // is the start menu's ordinary exit.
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
  // The newline in front ties the match to the start of a header line, so the same words inside a
  // message's text would not do.
  EXPECT_NE(mbox.find("\nSubject: WELCOME\n"), std::string::npos) << mbox;
  EXPECT_NE(mbox.find("\nFrom: ann@x.org\nTo: bob@x.org\nSubject: Ann-to-Bob\n"), std::string::npos)
      << mbox;
  // The mail comes out of files that only the service can open, yet the export must belong to the
  // user who ran the command, and be readable by that user alone.
  const Seen out = seen(bob().home / "bob.mbox");
  EXPECT_EQ(out.owner, bob().uid);
  EXPECT_EQ(out.mode, 0600u);

  // A wrong password, or one user's password for another's address, exports nothing.
  for (const auto& [address, password] :
       {std::pair{"ann@x.org", "wrong"}, {"bob@x.org", "pw"}, {"admin", "morel"}}) {
    // Declared inside the loop so that each attempt starts from an empty string and output from
    // one cannot hide in the next.
    std::string stolen;
    const auto run = tool_as(ann(), {"export", "--password-stdin", address, "stolen.mbox"},
                             std::string(password) + "\n", &stolen);
    EXPECT_EQ(run.status, 2) << address;
    // The three refusals read the same, so the answer does not tell whether the address or the
    // password was wrong.
    EXPECT_EQ(run.error_output, "zjmail: export: wrong address or password\n") << address;
    EXPECT_FALSE(fs::exists(ann().home / "stolen.mbox")) << address;
    EXPECT_EQ(stolen, "") << address;
  }
}

// Root checks the shared folder as the service's user, anyone else through the service with
// the administrator password; what a repair makes is the service's either way.
TEST_F(SharedFolder, RootOrTheAdministratorChecksAndRepairsTheFolderAsTheServicesUser) {
  register_both();
  std::string out;
  // A user's password does not open the check: status 2 means refused, while 0 means nothing wrong
  // and 1 means faults found.
  const auto refused = tool_as(ann(), {"check", "--password-stdin"}, "pw\n", &out);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.error_output.starts_with("zjmail: check: wrong administrator password"))
      << refused.error_output;
  EXPECT_EQ(out, "");
  const auto by_administrator =
      tool_as(ann(), {"check", "--password-stdin"}, std::string(kAdminPassword) + "\n", &out);
  EXPECT_EQ(by_administrator.status, 0) << out << by_administrator.error_output;
  EXPECT_EQ(out, "");
  const auto checked = tool_as(root(), {"check"}, "", &out);
  EXPECT_EQ(checked.status, 0) << out << checked.error_output;
  EXPECT_EQ(out, "");

  // Makes two faults: a mailbox for an address without an account, and a mode too wide on Ann's.
  // The copy comes first, so it takes the mode 0600 and not the 0640 set afterwards.
  fs::copy_file(folder() / "sann@x.org", folder() / "sgone@x.org");
  // Root made the copy and owns it; handing it to the service's user leaves the missing account as
  // its only fault.
  ASSERT_EQ(::chown((folder() / "sgone@x.org").c_str(), service_uid(), 0), 0);
  ASSERT_EQ(::chmod((folder() / "sann@x.org").c_str(), 0640), 0);
  EXPECT_EQ(tool_as(root(), {"check"}, "", &out).status, 1);
  EXPECT_NE(out.find("sann@x.org: "), std::string::npos) << out;
  // The same faults must be found again by the other route, which also shows that a check without
  // --repair leaves them in place.
  EXPECT_EQ(tool_as(ann(), {"check", "--password-stdin"}, std::string(kAdminPassword) + "\n", &out)
                .status,
            1);
  EXPECT_NE(out.find("sgone@x.org: a mailbox of no account"), std::string::npos) << out;
  const auto repaired = tool_as(ann(), {"check", "--repair", "--password-stdin"},
                                std::string(kAdminPassword) + "\n", &out);
  EXPECT_EQ(repaired.status, 0) << out << repaired.error_output;
  const Seen orphans = seen(folder() / "zjmail orphans");
  EXPECT_EQ(orphans.owner, service_uid());
  EXPECT_EQ(orphans.mode, 0700u);
  EXPECT_EQ(seen(folder() / "zjmail orphans" / "sgone@x.org").owner, service_uid());
  EXPECT_EQ(seen(folder() / "sann@x.org").mode, 0600u);
  // The repair must not cost Ann her mail: her welcome message is still listed through the service
  // afterwards.
  const auto listed = run_as(
      ann(), splash_key() + sign_in("ann@x.org") + kInboxAndLeave + log_out() + exit_choice());
  EXPECT_NE(listed.console_text().find("WELCOME"), std::string::npos) << listed.error_output;
}

}  // namespace
}  // namespace testing_support
