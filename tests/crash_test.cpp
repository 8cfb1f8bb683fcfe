// The real program killed at every point of its file work (ZJMAIL_CRASH_AT, files/crash_disk.h)
// in a run that registers an account, sends two messages, removes the sender's account and
// deletes a message. After each kill every file holds whole records, every message and account
// that the screen reported is there exactly once, no mailbox is left without its account (but
// for the one a removal's intent file names, until a next run finishes it), and a next run works
// whatever temporary file the kill left behind; an address removed registers afresh.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <vector>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;
using Counts = std::map<std::string, int>;
namespace fs = std::filesystem;

const std::string kCrashRun =
    splash_key() + register_user("Dan", "dan@x.org") + sign_in("ann@x.org") +
    send_mail("bob@x.org", "First") + send_mail("bob@x.org", "Second") + remove_account() +
    sign_in("bob@x.org") + delete_from_inbox(16) + log_out() + exit_choice();
const std::string kNextRun = splash_key() + sign_in("bob@x.org") + delete_from_inbox(17) +
                             send_mail("bob@x.org", "After") + log_out() + sign_in("cat@x.org") +
                             remove_account() + exit_choice();

// What the killed run had reported when it died, from its trace.
struct Reports {
  explicit Reports(const ProgramRun& run)
      : registered(count_of(run.drawn_texts(), "Welcome To Mail Server ") >
                   0),  // the sign-in form came
        sent(count_of(run.drawn_texts(), kSentReport)),
        removal_begun(
            count_of(run.drawn_texts(), "Are You Want To Sure Delete Your Account[Y/N] :") > 0),
        removed(count_of(run.drawn_texts(), kRemovedReport) > 0),
        delete_begun(count_of(run.console_text(), "Enter Msg Id For Delete Message::") > 0),
        deleted(count_of(run.console_text(), kDeletedReport) > 0) {}
  bool registered;
  int sent;
  bool removal_begun, removed, delete_begun, deleted;
};

// The points are shared out among kStretches test cases, so that they run side by side: stretch
// s takes points s + 1, s + 1 + kStretches, ... up to the end of the run, so each has about as
// much to do however many points the run has. Each stretch leaves the names of the points it
// killed the program at in ZJ_CRASH_POINTS_DIR/<stretch>, for CrashSteps.
constexpr int kStretches = ZJ_CRASH_STRETCHES;
constexpr long kNoPointBeyond = 5000;

fs::path points_file(int stretch) {
  return fs::path(ZJ_CRASH_POINTS_DIR) / std::to_string(stretch);
}

class Crash : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(folder
                  .run(splash_key() + register_user("Ann", "ann@x.org") +
                       register_user("Bob", "bob@x.org") + register_user("Cat", "cat@x.org") +
                       exit_choice())
                  .status,
              1);
    for (const auto& entry : fs::directory_iterator(folder.path()))
      before_[entry.path().filename().string()] =
          folder.read_file(entry.path().filename().string());
    welcome_ = subject_counts(before_["sbob@x.org"]).begin()->first;
  }

  void restore() {
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry.path());
    for (const auto& [name, bytes] : before_) folder.write_file(name, bytes);
  }

  // Whole records only, but for the half record a kill midway through a write leaves.
  void expect_whole(const std::string& name, std::size_t record_bytes) {
    const std::size_t tail = folder.read_file(name).size() % record_bytes;
    const bool torn_here = point_.ends_with("midway write " + name);
    EXPECT_TRUE(tail == 0 || (torn_here && tail == record_bytes / 2)) << point_ << name;
  }

  void check_files_after_kill(const Reports& reported) {
    expect_whole("zjmail.txt", 107);
    for (const char* box :
         {"sann@x.org", "sbob@x.org", "scat@x.org", "sdan@x.org", "ann@x.org", "bob@x.org"})
      expect_whole(box, 389);
    check_accounts_after_kill(reported);
    check_mail_after_kill(reported);
    check_every_mailbox_has_its_account(Intent::kMayCover);
  }

  void check_accounts_after_kill(const Reports& reported) {
    const Counts accounts = address_counts(folder.read_file("zjmail.txt"));
    EXPECT_EQ(count_of(accounts, "bob@x.org"), 1) << point_;
    EXPECT_EQ(count_of(accounts, "cat@x.org"), 1) << point_;
    expect_between(count_of(accounts, "ann@x.org"), reported.removal_begun ? 0 : 1,
                   reported.removed ? 0 : 1, "ann's account");
    expect_between(count_of(accounts, "dan@x.org"), reported.registered, 1, "dan's account");
    if (reported.registered) {
      EXPECT_EQ(folder.read_file("sdan@x.org").size() / 389, 1u) << point_ << " dan's welcome";
    }
    EXPECT_EQ(accounts.size(),
              2u + count_of(accounts, "ann@x.org") + count_of(accounts, "dan@x.org"))
        << point_;
    if (reported.removed) {
      EXPECT_FALSE(folder.exists("ann@x.org")) << point_;
      EXPECT_FALSE(folder.exists("sann@x.org")) << point_;
    }
  }

  void check_mail_after_kill(const Reports& reported) {
    const Counts inbox = subject_counts(folder.read_file("sbob@x.org"));
    EXPECT_EQ(count_of(inbox, welcome_), 1) << point_;
    expect_between(count_of(inbox, "First"), reported.sent >= 1 && !reported.delete_begun,
                   reported.deleted ? 0 : 1, "First in the inbox");
    expect_between(count_of(inbox, "Second"), reported.sent >= 2, 1, "Second in the inbox");
    EXPECT_EQ(inbox.size(), 1u + count_of(inbox, "First") + count_of(inbox, "Second")) << point_;
    const Counts sent = subject_counts(folder.read_file("ann@x.org"));
    expect_between(count_of(sent, "First"), reported.sent >= 2 && !reported.removal_begun, 1,
                   "First in the sent mail");
    expect_between(count_of(sent, "Second"), 0, 1, "Second in the sent mail");
    EXPECT_EQ(folder.read_file("scat@x.org"), before_["scat@x.org"]) << point_;
  }

  // A normal run after the kill lists, deletes (through Tempzj), sends, and removes an account
  // (through remacc.txt); whatever the kill left in those files must not come back as records.
  void check_next_run() {
    Counts inbox = subject_counts(folder.read_file("sbob@x.org"));
    Counts accounts = address_counts(folder.read_file("zjmail.txt"));
    const ProgramRun next = folder.run(kNextRun);
    ASSERT_EQ(next.status, 1) << point_ << next.error_output;
    EXPECT_EQ(count_of(next.console_text(), "Second"), count_of(inbox, "Second"))
        << point_ << " listing";
    EXPECT_EQ(count_of(next.console_text(), kDeletedReport), 1) << point_;
    EXPECT_EQ(count_of(next.drawn_texts(), kSentReport), 1) << point_;
    EXPECT_EQ(count_of(next.drawn_texts(), kRemovedReport), 1) << point_;
    inbox.erase("Second");
    ++inbox["After"];
    accounts.erase("cat@x.org");
    EXPECT_EQ(folder.read_file("sbob@x.org").size() % 389, 0u) << point_;
    EXPECT_EQ(subject_counts(folder.read_file("sbob@x.org")), inbox) << point_;
    EXPECT_EQ(folder.read_file("zjmail.txt").size() % 107, 0u) << point_;
    EXPECT_EQ(address_counts(folder.read_file("zjmail.txt")), accounts) << point_;
    EXPECT_FALSE(folder.exists("scat@x.org")) << point_;
    EXPECT_FALSE(folder.exists("Tempzj")) << point_;
    EXPECT_FALSE(folder.exists("remacc.txt")) << point_;
    check_every_mailbox_has_its_account(Intent::kNoneLeft);
    check_removed_addresses_start_afresh();
  }

  enum class Intent { kMayCover, kNoneLeft };

  // No mailbox without an account: right after a kill only the account whose removal the intent
  // file names may have left its mailboxes, which a later run removes; after a run, none.
  void check_every_mailbox_has_its_account(Intent intent) {
    const std::string intended = folder.read_file("zjmail removal");
    if (intent == Intent::kNoneLeft) {
      EXPECT_FALSE(folder.exists("zjmail removal")) << point_;
    }
    const std::string covered = intended.size() >= 107 ? account_at(intended, 0).email : "";
    const Counts accounts = address_counts(folder.read_file("zjmail.txt"));
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".") || name.starts_with("zjmail ") || name == "zjmail.txt" ||
          name == "remacc.txt" || name == "Tempzj")
        continue;
      const std::string owner =
          accounts.contains(name) || !name.starts_with("s") ? name : name.substr(1);
      const bool owned = accounts.contains(owner) || (!covered.empty() && owner == covered);
      EXPECT_TRUE(owned) << point_ << ": the mailbox " << name << " has no account";
    }
  }

  // Registered again, an address removed by the killed run or by the next one starts afresh:
  // its inbox holds the welcome message alone, and it has no sent mail.
  void check_removed_addresses_start_afresh() {
    std::vector<std::string> gone = {"cat@x.org"};
    if (!address_counts(folder.read_file("zjmail.txt")).contains("ann@x.org"))
      gone.push_back("ann@x.org");
    std::string keys = splash_key();
    for (const auto& address : gone) keys += register_user("Again", address);
    const ProgramRun again = folder.run(keys + exit_choice());
    ASSERT_EQ(again.status, 1) << point_ << again.error_output;
    for (const auto& address : gone) {
      EXPECT_EQ(subject_counts(folder.read_file("s" + address)), (Counts{{welcome_, 1}}))
          << point_ << " the inbox of " << address << " registered again";
      EXPECT_FALSE(folder.exists(address)) << point_ << " the sent mail of " << address;
    }
  }

  void expect_between(int found, int least, int most, const char* what) {
    EXPECT_TRUE(found >= least && found <= most)
        << point_ << what << ": " << found << " times, expected " << least << " to " << most;
  }

  ProgramFolder folder;
  std::map<std::string, std::string> before_;
  std::string welcome_;
  std::string point_;  // the hook's line naming where the run was killed
};

TEST_P(Crash, KilledAtAnyPointOfItsFileWorkTheProgramLosesNothing) {
  const int stretch = GetParam();
  fs::create_directories(points_file(stretch).parent_path());
  std::ofstream names(points_file(stretch), std::ios::trunc);
  long tried = 0;
  for (long n = 1 + stretch; n <= kNoPointBeyond && !HasFailure(); n += kStretches) {
    restore();
    const ProgramRun run = folder.run(kCrashRun, {}, {{"ZJMAIL_CRASH_AT", std::to_string(n)}});
    if (run.status == 1) break;  // the run went through: every point has been tried
    ASSERT_EQ(run.status, 128 + 9) << "point " << n << ": " << run.error_output;
    point_ = run.error_output.substr(0, run.error_output.find('\n'));
    names << point_.substr(point_.find(": ", 8) + 2) << "\n" << std::flush;
    ++tried;
    check_files_after_kill(Reports(run));
    check_next_run();
  }
  std::cout << "crash test: killed the program at each of " << tried << " points (every "
            << kStretches << "th from point " << 1 + stretch
            << ") of a registration, a send, a removal and a delete; after every one the "
               "files held whole records (and half a record only where a write was cut), and the "
               "next run worked\n";
  RecordProperty("crash_points", static_cast<int>(tried));
}

INSTANTIATE_TEST_SUITE_P(Stretches, Crash, ::testing::Range(0, kStretches));

// Together the stretches killed the program at every kind of step of its file work.
TEST(CrashSteps, EveryKindOfStepWasAPointOfTheRun) {
  std::set<std::string> points;
  for (int stretch = 0; stretch < kStretches; ++stretch) {
    std::ifstream names(points_file(stretch));
    ASSERT_TRUE(names) << points_file(stretch) << " is missing: run the stretches of Crash first";
    for (std::string name; std::getline(names, name);) points.insert(name);
  }
  for (const char* step :
       {"midway write sbob@x.org", "after write ann@x.org", "midway write remacc.txt",
        "before rename remacc.txt zjmail.txt", "after rename remacc.txt zjmail.txt",
        "before remove sann@x.org", "midway write Tempzj", "before rename Tempzj sbob@x.org",
        "after sync_dir .", "after unlock zjmail lock", "midway write zjmail removal",
        "before remove zjmail removal"})
    EXPECT_TRUE(points.contains(step)) << "never killed at " << step;
}

// A hook that would never strike must not let a test pass for want of a crash.
TEST(CrashHook, RefusesAPointThatIsNotAWholeNumberFromOne) {
  ProgramFolder folder;
  for (const char* point : {"0", "-3", "seven", "5x"}) {
    const ProgramRun run = folder.run("", {}, {{"ZJMAIL_CRASH_AT", point}});
    EXPECT_EQ(run.status, 2) << point;
    EXPECT_NE(run.error_output.find("ZJMAIL_CRASH_AT"), std::string::npos) << point;
  }
}

}  // namespace
