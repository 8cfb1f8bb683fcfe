// The health check over a folder holding one of each fault it knows, before and after repair.

#include "check/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/faulty_disk.h"
#include "testing/record_bytes.h"
#include "testing/scratch_dir.h"

namespace checking {
namespace {

using files::file_bytes;
using files::file_exists;
using files::put_file;
using testing_support::account_image;
using testing_support::message_image;

struct CheckRun {
  int status;
  std::string output;
};

CheckRun check(bool repair, const FolderModes& modes = {}) {
  testing::internal::CaptureStdout();
  const int status = run_check({repair, modes});
  return {status, testing::internal::GetCapturedStdout()};
}

// The first line of `output` that begins with `start` and holds `words`, or "".
std::string line_of(const std::string& output, const std::string& start,
                    const std::string& words = "") {
  std::size_t at = 0;
  while (at < output.size()) {
    const std::size_t end = output.find('\n', at);
    const std::string line = output.substr(at, end - at);
    if (line.starts_with(start) && line.find(words) != std::string::npos) return line;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return "";
}

bool has_line_with(const std::string& output, const std::string& start, const std::string& words) {
  return !line_of(output, start, words).empty();
}

class FolderCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string bad_city = account_image("Ann", "A", "ann@x.org", "pw");
    bad_city.replace(40, 15, std::string(15, 'C'));  // the city has no terminator
    std::string after_pass = account_image("Eve", "E", "eve@x.org", "pw");
    after_pass[85 + 5] = 'j';  // a note: bytes after the password's terminator
    accounts_ = bad_city + after_pass + account_image("Bob", "B", "bob@x.org", "pw") +
                account_image("Bob", "B", "BOB@x.org", "pw2") +  // registered twice
                account_image("Dot", "D", "..", "pw") +          // names no file
                account_image("Cy", "C", "c@x.org", "pw") +
                account_image("Sc", "S", "sc@x.org", "pw") +  // its sent file is c's inbox
                std::string(40, 'T');                         // a torn tail
    put_file("zjmail.txt", accounts_);
    inbox_ = message_image(1, "ann@x.org", "Administrator", "WELCOME", "hi") +
             message_image(16, "ann@x.org", "bob@x.org", "Hi", "body");
    // A subject without a terminator, and a torn tail.
    sann_ = inbox_ + message_image(17, "ann@x.org", "bob@x.org", std::string(50, 's'), "b");
    put_file("sann@x.org", sann_ + std::string(100, 'M'));
    put_file("ann@x.org", inbox_);
    ::chmod("ann@x.org", 0644);  // others can read it
    put_file("seve@x.org", inbox_);
    ::link("seve@x.org", "eve-copy");  // two names
    put_file("sgone@x.org", inbox_);   // no account
    put_file("Tempzj", inbox_);        // leftovers of rewrites
    put_file("remacc.txt", accounts_.substr(0, 107));
    ::symlink("/etc/passwd", "sbob@x.org");  // not a regular file
    put_file("sdan@x.org", inbox_);          // the mailbox of an account being removed
    put_file("zjmail removal", account_image("Dan", "D", "dan@x.org", "pw"));
    put_file("zjmail lock", "");
    put_file("notes", "not a mailbox: its name is no address's");
    for (const char* name : {"zjmail.txt", "sann@x.org", "seve@x.org", "sgone@x.org", "Tempzj",
                             "remacc.txt", "sdan@x.org", "zjmail removal", "zjmail lock"})
      ::chmod(name, 0600);
  }

  files::ScratchDir dir_;
  std::string accounts_, inbox_, sann_;
};

// Each fault of the folder, where its line begins, words it holds, and whether repair mends it.
struct Fault {
  std::string start, words;
  bool repaired;
} const kFaults[] = {
    {"zjmail.txt: record 1: ", "the city has no terminator", false},
    {"zjmail.txt: record 4: ", "BOB@x.org is registered already in record 3", false},
    {"zjmail.txt: record 5: ", "can name no mailbox file", false},
    {"zjmail.txt: record 6: ", "the inbox sc@x.org of c@x.org is the sent file of", false},
    {"zjmail.txt: ", "a torn one of 40 bytes", true},
    {"sann@x.org: ", "a torn one of 100 bytes", true},
    {"sann@x.org: record 3: ", "the subject has no terminator", false},
    {"ann@x.org: ", "others can use it (mode 0644; the folder needs 0600)", true},
    {"seve@x.org: ", "2 names (hard links)", false},
    {"sgone@x.org: ", "a mailbox of no account", true},
    {"Tempzj: ", "a temporary file left by a rewrite", true},
    {"remacc.txt: ", "a temporary file left by a rewrite", true},
    {"sbob@x.org: ", "a symbolic link, not a regular file", false},
    {"zjmail removal: ", "the removal of the account dan@x.org was interrupted", true},
};

// A network client may keep a copy of a mailbox from before another computer's last appends,
// shorter than the folder lists it: the check reads what the server holds.
TEST(FolderCheckOnANetworkFileSystem, ReadsPastTheClientsOldCopyOfAMailbox) {
  files::ScratchDir dir;
  const std::string welcome = message_image(1, "bob@x.org", "Administrator", "WELCOME", "hi");
  put_file("zjmail.txt", account_image("Bob", "B", "bob@x.org", "pw"));
  put_file("sbob@x.org", welcome + message_image(16, "bob@x.org", "ann@x.org", "Hi", "body"));
  put_file("old copy", welcome);
  for (const char* name : {"zjmail.txt", "sbob@x.org"}) ::chmod(name, 0600);
  files::FaultyDisk faulty(files::disk());
  files::DiskOverride use(faulty);
  faulty.keep_cached("sbob@x.org", "old copy");
  const CheckRun run = check(false);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("cannot be read"), std::string::npos) << run.output;
}

TEST_F(FolderCheckTest, EveryFaultIsReportedOnALineOfItsOwn) {
  const CheckRun run = check(false);
  EXPECT_EQ(run.status, 1);
  for (const Fault& f : kFaults)
    EXPECT_TRUE(has_line_with(run.output, f.start, f.words)) << f.start << f.words << "\n"
                                                             << run.output;
  EXPECT_TRUE(has_line_with(run.output, "note: zjmail.txt: record 2: ", "after the terminator"));
  // Its welcome could not be written when it registered.
  EXPECT_TRUE(has_line_with(run.output, "note: zjmail.txt: record 6: ",
                            "the account c@x.org has no inbox sc@x.org"));
  EXPECT_FALSE(has_line_with(run.output, "note: zjmail.txt: record 3: ", "has no inbox"))
      << "bob's inbox is there, if not a regular file";
  // What is not the program's is none of its business.
  EXPECT_EQ(run.output.find("notes"), std::string::npos);
  EXPECT_EQ(run.output.find("eve-copy"), std::string::npos);
  EXPECT_FALSE(has_line_with(run.output, "sdan@x.org", "no account"));  // its removal is under way
  // A check changes nothing.
  EXPECT_EQ(file_bytes("zjmail.txt"), accounts_);
  EXPECT_TRUE(file_exists("Tempzj"));
  EXPECT_FALSE(file_exists("zjmail orphans"));
}

TEST_F(FolderCheckTest, RepairMendsWhatLosesNothingAndKeepsEveryWholeRecord) {
  const CheckRun repaired = check(true);
  const CheckRun after = check(false);
  EXPECT_EQ(after.status, 1);
  for (const Fault& f : kFaults) {
    EXPECT_EQ(has_line_with(after.output, f.start, f.words), !f.repaired)
        << f.start << f.words << "\n"
        << after.output;
    if (f.repaired) {
      EXPECT_TRUE(has_line_with(repaired.output, "repaired: " + f.start, "")) << f.start << "\n"
                                                                              << repaired.output;
    }
  }
  EXPECT_EQ(file_bytes("zjmail.txt"), accounts_.substr(0, 7 * 107));
  EXPECT_EQ(file_bytes("sann@x.org"), sann_);
  EXPECT_EQ(file_bytes("ann@x.org"), inbox_);
  EXPECT_EQ(files::file_mode("ann@x.org"), 0600u);
  EXPECT_EQ(file_bytes("zjmail orphans/sgone@x.org"), inbox_);
  EXPECT_FALSE(file_exists("sgone@x.org"));
  EXPECT_FALSE(file_exists("Tempzj") || file_exists("remacc.txt"));
  // The removal was finished, not its mailbox moved as an orphan.
  EXPECT_FALSE(file_exists("sdan@x.org") || file_exists("zjmail orphans/sdan@x.org"));
  EXPECT_FALSE(file_exists("zjmail removal"));
  EXPECT_EQ(file_bytes("notes"), "not a mailbox: its name is no address's");
}

TEST_F(FolderCheckTest, AHealthyFolderIsQuiet) {
  for (const char* name : {"sann@x.org", "sgone@x.org", "Tempzj", "remacc.txt", "sbob@x.org",
                           "sdan@x.org", "zjmail removal", "eve-copy", "seve@x.org"})
    ::unlink(name);
  put_file("zjmail.txt", account_image("Ann", "A", "ann@x.org", "pw"));
  put_file("ann@x.org", message_image(16, "bob@x.org", "ann@x.org", "Hi", "there"));
  put_file("sann@x.org", message_image(1, "ann@x.org", "Administrator", "WELCOME", "hi"));
  ::chmod("ann@x.org", 0600);
  ::chmod("sann@x.org", 0600);
  const CheckRun run = check(false);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
}

// A removal stopped while it wrote its intent touched nothing else: a repair drops the intent,
// as the program's next start does, and leaves the account and its mail alone.
TEST_F(FolderCheckTest, RepairDropsARemovalIntentThatWasNeverWhole) {
  for (const char* name : {"sann@x.org", "sgone@x.org", "Tempzj", "remacc.txt", "sbob@x.org",
                           "sdan@x.org", "eve-copy", "seve@x.org"})
    ::unlink(name);
  const std::string dan = account_image("Dan", "D", "dan@x.org", "pw");
  put_file("zjmail.txt", dan);
  put_file("sdan@x.org", inbox_);
  ::chmod("zjmail.txt", 0600);
  ::chmod("sdan@x.org", 0600);
  for (const std::size_t kept : {std::size_t{0}, std::size_t{50}, dan.size() - 1}) {
    put_file("zjmail removal", dan.substr(0, kept));
    ::chmod("zjmail removal", 0600);
    const CheckRun found = check(false);
    EXPECT_EQ(found.status, 1) << kept;
    EXPECT_TRUE(has_line_with(found.output, "zjmail removal: ", "stopped while it wrote"))
        << kept << "\n"
        << found.output;
    const CheckRun repaired = check(true);
    EXPECT_TRUE(has_line_with(repaired.output, "repaired: zjmail removal: ", ""))
        << kept << "\n"
        << repaired.output;
    EXPECT_FALSE(file_exists("zjmail removal")) << kept;
    EXPECT_EQ(check(false).status, 0) << kept;
    EXPECT_EQ(file_bytes("zjmail.txt"), dan) << kept;
    EXPECT_EQ(file_bytes("sdan@x.org"), inbox_) << kept;
  }
}

// A group other than the one files are made with here: any, as root; else one the user is in.
std::optional<gid_t> another_group() {
  if (::geteuid() == 0) return ::getegid() + 1;
  gid_t groups[64];
  const int n = ::getgroups(64, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] != ::getegid()) return groups[i];
  return std::nullopt;
}

// In a folder shared with a group every file must be that group's and 0660, the folder of
// orphans 2770; repair gives them both, so the group's programs can use all of it afterwards.
TEST(FolderCheck, InAFolderOfAGroupFilesNeedTheGroupAndRepairGivesIt) {
  const auto group = another_group();
  if (!group) GTEST_SKIP() << "needs a second group to give files to";
  files::ScratchDir dir;
  put_file("zjmail.txt", account_image("Ann", "A", "ann@x.org", "pw"));
  put_file("sann@x.org", message_image(16, "ann@x.org", "bob@x.org", "Hi", "there"));
  put_file("sgone@x.org", message_image(16, "gone@x.org", "bob@x.org", "Hi", "there"));
  for (const char* name : {"zjmail.txt", "sann@x.org", "sgone@x.org"}) ::chmod(name, 0600);
  const FolderModes shared{0660, 02770, static_cast<unsigned>(*group)};
  const CheckRun run = check(false, shared);
  EXPECT_EQ(run.status, 1);
  const std::string needs = "the folder needs 0660); it belongs to group " +
                            std::to_string(::getegid()) + ", not the folder's group " +
                            std::to_string(*group);
  for (const char* name : {"zjmail.txt: ", "sann@x.org: "})
    EXPECT_TRUE(has_line_with(run.output, name, needs)) << name << "\n" << run.output;
  EXPECT_EQ(check(false).status, 1) << "by the rules of a folder of one's own, 0600 is right";

  const CheckRun repaired = check(true, shared);
  EXPECT_TRUE(has_line_with(repaired.output, "repaired: zjmail.txt: ",
                            "set its group to " + std::to_string(*group) + " and its mode to 0660"))
      << repaired.output;
  for (const char* name : {"zjmail.txt", "sann@x.org", "zjmail orphans/sgone@x.org"}) {
    struct stat st {};
    ASSERT_EQ(::stat(name, &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
    EXPECT_EQ(st.st_gid, *group) << name;
  }
  struct stat orphans {};
  ASSERT_EQ(::stat("zjmail orphans", &orphans), 0);
  EXPECT_EQ(orphans.st_mode & 07777, 02770u);
  EXPECT_EQ(orphans.st_gid, *group);
  const CheckRun after = check(false, shared);
  EXPECT_EQ(after.status, 0) << after.output;
}

// A folder with one account and its inbox, all as the program leaves them.
void healthy_folder() {
  put_file("zjmail.txt", account_image("Ann", "A", "ann@x.org", "pw"));
  put_file("sann@x.org", message_image(16, "ann@x.org", "bob@x.org", "Hi", "there"));
  for (const char* name : {"zjmail.txt", "sann@x.org"}) ::chmod(name, 0600);
}

// What repair leaves is told with the step that mends it: the line ends with a command, which,
// carried out (SOMEWHERE being a name of no mailbox), leaves a healthy folder.
TEST(FolderCheck, WhatRepairLeavesEndsWithTheStepThatMendsIt) {
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string line_start;
  };
  const Case cases[] = {
      {"a folder under a mailbox's name", [] { ::mkdir("sdave@w.org", 0700); },
       "sdave@w.org: a folder under the name of a mailbox: move it out"},
      {"a link under a mailbox's name", [] { ::symlink("zjmail.txt", "ann@x.org"); },
       "ann@x.org: a symbolic link, not a regular file"},
      {"a second name", [] { ::link("sann@x.org", "kept-copy"); },
       "sann@x.org: it has 2 names (hard links)"},
      {"records of garbage",
       [] {
         put_file("sann@x.org", message_image(16, "ann@x.org", std::string(30, 'b'), "Hi", "x") +
                                    message_image(17, "ann@x.org", "b", std::string(50, 's'), "y"));
         ::chmod("sann@x.org", 0600);
       },
       "sann@x.org: 2 of its 2 records are not as the program writes them"},
  };
  for (const Case& c : cases) {
    files::ScratchDir dir;
    healthy_folder();
    c.plant();
    check(true);
    const CheckRun left = check(false);
    EXPECT_EQ(left.status, 1) << c.name << "\n" << left.output;
    const std::string line = line_of(left.output, c.line_start);
    ASSERT_FALSE(line.empty()) << c.name << "\n" << left.output;
    EXPECT_EQ(left.output.find("cannot be read"), std::string::npos) << c.name << left.output;
    std::string step = line.substr(line.rfind(": ") + 2);
    if (const auto at = step.find("SOMEWHERE"); at != std::string::npos)
      step.replace(at, 9, "kept-aside");
    ASSERT_EQ(std::system(step.c_str()), 0) << c.name << ": " << step;
    const CheckRun after = check(false);
    EXPECT_EQ(after.status, 0) << c.name << ": " << step << "\n" << after.output;
  }
}

// A mailbox whose owner may not read it (mode 0000) is given its mode, then looked into: its
// torn tail is cut in the same repair. Run as a user whom the mode binds, not as root.
TEST(FolderCheck, AFileItsOwnerCannotReadGetsItsModeThenItsRepair) {
  files::ScratchDir dir;
  healthy_folder();
  put_file("sann@x.org", file_bytes("sann@x.org") + std::string(100, 'M'));
  ::chmod("sann@x.org", 0000);
  const auto as_user_bound_by_modes = [] {
    if (::geteuid() == 0) {
      for (const char* name : {".", "zjmail.txt", "sann@x.org"})
        if (::chown(name, 65534, 65534) != 0) std::_Exit(10);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(11);
    }
    const CheckRun repaired = check(true);
    std::fprintf(stderr, "%s", repaired.output.c_str());
    const bool mended = repaired.output.find("not repaired") == std::string::npos &&
                        file_bytes("sann@x.org").size() == 389 && check(false).status == 0;
    std::_Exit(mended ? 0 : 1);
  };
  EXPECT_EXIT(as_user_bound_by_modes(), testing::ExitedWithCode(0),
              "repaired: sann@x.org: set its mode to 0600\nrepaired: sann@x.org: cut the torn");
}

TEST(FolderCheck, RepairRefusesAFolderWithoutAnAccountFile) {
  files::ScratchDir dir;
  put_file("sgone@x.org", message_image(1, "a", "b", "c", "d"));
  const CheckRun run = check(true);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(file_exists("sgone@x.org"));
  EXPECT_FALSE(file_exists("zjmail orphans"));
}

}  // namespace
}  // namespace checking
