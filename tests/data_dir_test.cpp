// Where the program keeps its files: --data-dir, ZJMAIL_DATA_DIR and --per-user, and the
// paths the user names, which keep meaning the folder the program was started in.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Runs the program with scripted keystrokes in a fresh folder for each case, then checks its exit
// status, its error output and the files it left. The script here registers Ann and leaves by the
// exit choice. Where the data folder is usable that ends in status 1, and where the folder or the
// options are refused the status is 2 and nothing is drawn. The compose test feeds its keys in
// steps instead, because the folder has to vanish between two screens.
const std::string kRegisterAndExit =
    splash_key() + register_user("Ann", "ann@x.org") + exit_choice();

// The mask drops the file type bits, so an owner-only folder gives 0700 and not 040700. A failed
// stat gives 0, which never equals the mode expected, so a missing folder fails the check.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(DataDir, FilesGoToTheNamedFolderAndUserPathsStayWhereTheProgramStarted) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* folder;  // where the account file must be
  } cases[] = {
      {"option", {"--data-dir=mail", "--snapshots=shots"}, {}, "mail"},
      {"environment", {"--snapshots=shots"}, {{"ZJMAIL_DATA_DIR", "mail"}}, "mail"},
      {"option over environment",
       {"--data-dir=mail", "--snapshots=shots"},
       {{"ZJMAIL_DATA_DIR", "elsewhere"}},
       "mail"},
      {"neither", {"--snapshots=shots"}, {}, "."},
  };
  for (const auto& c : cases) {
    ProgramFolder folder;
    // Made in every case, so "neither" shows that a folder called mail is not picked up unasked.
    // The folder "elsewhere" is never made.
    fs::create_directory(folder.path() / "mail");
    const ProgramRun run = folder.run(kRegisterAndExit, c.args, c.env);
    ASSERT_EQ(run.status, 1) << c.name << ": " << run.error_output;
    const fs::path data = folder.path() / c.folder;
    const auto accounts = folder.read_file((fs::path(c.folder) / "zjmail.txt").string());
    EXPECT_EQ(address_counts(accounts)["ann@x.org"], 1) << c.name;
    EXPECT_TRUE(fs::exists(data / "sann@x.org")) << c.name;
    // Compares two truths, so it checks both ways: for "mail" the starting folder must hold no
    // account file, for "." it must.
    EXPECT_EQ(fs::exists(folder.path() / "zjmail.txt"), std::string(c.folder) == ".") << c.name;
    EXPECT_TRUE(fs::exists(folder.path() / "shots" / "00001.png")) << c.name;
    // Would catch a program that resolved "shots" only after moving into its data folder.
    EXPECT_FALSE(fs::exists(folder.path() / "mail" / "shots")) << c.name;
  }
}

// A folder removed while the program runs holds no account: compose says the folder is gone
// and goes back to the home menu, instead of asking for a recipient that can never be found.
TEST(DataDir, ComposeInAFolderThatIsGoneSaysSoAndReturnsToTheHomeMenu) {
  ProgramFolder folder;
  fs::create_directory(folder.path() / "mail");
  folder.write_file("mail/zjmail.txt", account_image("Ann", "Lee", "ann@x.org", "pw") +
                                           account_image("Bob", "Lee", "bob@x.org", "pw"));
  StartedRun started = folder.start_piped("", {"--data-dir=mail"});
  started.feed(splash_key() + sign_in("ann@x.org"));
  // Without this wait the folder could go before the sign-in had read the accounts, and another
  // failure would be tested.
  ASSERT_TRUE(started.wait_until_shown("Select Your Choice[1 to 5]:"));
  fs::remove_all(folder.path() / "mail");
  started.feed("1\nbob@x.org\n");
  ASSERT_TRUE(started.wait_until_shown("\n\n\t\tThe Mail Folder Is Gone."));
  started.feed("k" + log_out() + exit_choice());
  const ProgramRun run = started.wait();
  EXPECT_EQ(run.status, 1) << run.error_output;
  EXPECT_EQ(count_of(run.console_text(), "Email Id Does Not Exist."), 0);
  // Once after the sign-in and once after compose gives up.
  EXPECT_EQ(count_of(run.drawn_texts(), "Select Your Choice[1 to 5]:"), 2);
  EXPECT_EQ(count_of(run.drawn_texts(), "Sending Mail Please Wait"), 0);
}

TEST(DataDir, AFolderThatCannotBeUsedIsRefusedBeforeAnyScreen) {
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--data-dir=missing"}, "zjmail: cannot use the data folder missing: No such file"},
      {{"--data-dir=plain"}, "zjmail: cannot use the data folder plain: Not a directory"},
      {{"--data-dir=mail", "--per-user"}, "zjmail: give --data-dir or --per-user, not both"},
  };
  for (const auto& c : cases) {
    ProgramFolder folder;
    folder.write_file("plain", "");
    // The folder exists, so the third case can only be refused for giving both options.
    fs::create_directory(folder.path() / "mail");
    const ProgramRun run = folder.run(kRegisterAndExit, c.args);
    EXPECT_EQ(run.status, 2) << c.reason;
    // A search backwards from position 0 can match only at the start, so the reason must open the
    // output while the rest of the system's message may follow it.
    EXPECT_EQ(run.error_output.rfind(c.reason, 0), 0u) << run.error_output;
    EXPECT_TRUE(run.ops("initgraph").empty()) << c.reason;
    EXPECT_FALSE(folder.exists("zjmail.txt")) << c.reason;
  }
}

TEST(DataDir, PerUserFolderIsMadeOwnerOnlyUnderTheUsersDataHome) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;  // paths relative to the test's folder, made absolute
    const char* folder;
  } cases[] = {
      {"XDG_DATA_HOME", {{"XDG_DATA_HOME", "xdg"}, {"HOME", "home"}}, "xdg/zjmail"},
      {"HOME", {{"XDG_DATA_HOME", ""}, {"HOME", "home"}}, "home/.local/share/zjmail"},
  };
  for (const auto& c : cases) {
    ProgramFolder folder;
    std::map<std::string, std::string> env;
    // An empty value has to stay empty: joined to the test's folder it would become a real path,
    // and the fallback to HOME would go untested.
    for (const auto& [name, value] : c.env)
      env[name] = value.empty() ? "" : (folder.path() / value).string();
    const ProgramRun run = folder.run(kRegisterAndExit, {"--per-user"}, env);
    ASSERT_EQ(run.status, 1) << c.name << ": " << run.error_output;
    const fs::path data = folder.path() / c.folder;
    EXPECT_EQ(mode_of(data), 0700u) << c.name;
    // Nothing is made before the run, so xdg or home/.local/share is the program's own work too.
    EXPECT_EQ(mode_of(data.parent_path()), 0700u) << c.name << ": a folder made above it";
    EXPECT_TRUE(fs::exists(data / "zjmail.txt")) << c.name;
    EXPECT_FALSE(folder.exists("zjmail.txt")) << c.name;
  }
}

}  // namespace
