// Several programs at once in one folder, round after round: senders filling one inbox while
// two others delete from it, registrations while another program removes an account. Every
// message and account whose adding was reported, and that was not taken away, is there exactly
// once, and every file holds whole records.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;
using Counts = std::map<std::string, int>;

constexpr int kRounds = 20;

// What differs between the counts expected and those found, or "" when they agree.
std::string differences(const Counts& expected, const Counts& found) {
  std::string told;
  for (const auto& [key, times] : expected) {
    const int seen = count_of(found, key);
    if (seen != times) told += " " + key + " x" + std::to_string(seen);
  }
  for (const auto& [key, times] : found)
    if (!expected.contains(key)) told += " " + key + " (not expected) x" + std::to_string(times);
  return told;
}

class SecondInstance : public ::testing::Test {
 protected:
  // Starts every script at once in the folder, waits for them all, and checks each ended well.
  std::vector<ProgramRun> run_together(const std::vector<std::string>& scripts) {
    std::vector<StartedRun> started;
    for (std::size_t i = 0; i < scripts.size(); ++i)
      started.push_back(
          folder.start(splash_key() + scripts[i] + exit_choice(), "-" + std::to_string(i)));
    std::vector<ProgramRun> runs;
    for (auto& run : started) runs.push_back(run.wait());
    for (std::size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(runs[i].status, 1) << "program " << i << ": " << runs[i].error_output;
    return runs;
  }

  std::string whole_file(const std::string& name, std::size_t record_bytes) {
    const std::string bytes = folder.read_file(name);
    EXPECT_EQ(bytes.size() % record_bytes, 0u) << name << " holds part of a record";
    return bytes;
  }

  void append_to(const std::string& name, const std::string& bytes) {
    std::ofstream(folder.path() / name, std::ios::binary | std::ios::app) << bytes;
  }

  ProgramFolder folder;
};

TEST_F(SecondInstance, SendersAndDeletersOfOneInboxLoseNothing) {
  constexpr int kSenders = 3, kMessages = 5, kDeleters = 2, kDeletes = 3;
  std::string users = register_user("Box", "box@x.org");
  for (int s = 0; s < kSenders; ++s)
    users += register_user("S", "s" + std::to_string(s) + "@x.org");
  ASSERT_EQ(folder.run(splash_key() + users + exit_choice()).status, 1);
  const std::string accounts = folder.read_file("zjmail.txt");
  Counts inbox = subject_counts(folder.read_file("sbox@x.org"));  // the welcome message
  std::vector<Counts> sent(kSenders);

  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    const std::string r = "r" + std::to_string(round);
    std::vector<std::string> scripts;
    for (int s = 0; s < kSenders; ++s) {
      std::string keys = sign_in("s" + std::to_string(s) + "@x.org");
      for (int m = 0; m < kMessages; ++m)
        keys += send_mail("box@x.org", r + "s" + std::to_string(s) + "m" + std::to_string(m));
      scripts.push_back(keys + log_out());
    }
    // The deleters take away messages put in before the round, under ids no sender uses.
    for (int d = 0; d < kDeleters; ++d) {
      std::string keys = sign_in("box@x.org");
      for (int k = 0; k < kDeletes; ++k) {
        const int id = 900 + d * kDeletes + k;
        append_to("sbox@x.org",
                  message_image(id, "box@x.org", "x", r + "gone" + std::to_string(id), ""));
        keys += delete_from_inbox(id);
      }
      scripts.push_back(keys + log_out());
    }
    const auto runs = run_together(scripts);

    for (int s = 0; s < kSenders; ++s) {
      const int reported = count_of(runs[s].drawn_texts(), kSentReport);
      EXPECT_EQ(reported, kMessages) << r << " sender " << s << " reported fewer sent";
      for (int m = 0; m < reported; ++m) {
        const std::string subject = r + "s" + std::to_string(s) + "m" + std::to_string(m);
        ++inbox[subject];
        ++sent[s][subject];
      }
    }
    for (int d = 0; d < kDeleters; ++d)
      EXPECT_EQ(count_of(runs[kSenders + d].console_text(), kDeletedReport), kDeletes)
          << r << " deleter " << d;
    EXPECT_EQ(differences(inbox, subject_counts(whole_file("sbox@x.org", 389))), "") << r;
    for (int s = 0; s < kSenders; ++s) {
      const std::string name = "s" + std::to_string(s) + "@x.org";
      EXPECT_EQ(differences(sent[s], subject_counts(whole_file(name, 389))), "")
          << r << " " << name;
    }
    EXPECT_EQ(folder.read_file("zjmail.txt"), accounts) << r;
    EXPECT_FALSE(folder.exists("Tempzj")) << r;
  }
}

TEST_F(SecondInstance, RegistrationsBesideARemovalLoseNoAccount) {
  constexpr int kRegistrars = 3, kEach = 2;
  std::string users;
  Counts accounts;
  for (int round = 0; round < kRounds; ++round) {
    users += register_user("Gone", "gone" + std::to_string(round) + "@x.org");
    ++accounts["gone" + std::to_string(round) + "@x.org"];
  }
  ASSERT_EQ(folder.run(splash_key() + users + exit_choice()).status, 1);

  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    const std::string r = "r" + std::to_string(round);
    std::vector<std::string> scripts, added;
    for (int p = 0; p < kRegistrars; ++p) {
      std::string keys;
      for (int k = 0; k < kEach; ++k) {
        added.push_back(r + "p" + std::to_string(p) + "k" + std::to_string(k) + "@x.org");
        keys += register_user("New", added.back());
      }
      scripts.push_back(keys);
    }
    const std::string gone = "gone" + std::to_string(round) + "@x.org";
    scripts.push_back(sign_in(gone) + remove_account());
    const auto runs = run_together(scripts);

    // A registration says nothing when it succeeds; a failed one says so.
    for (int p = 0; p < kRegistrars; ++p)
      EXPECT_EQ(count_of(runs[p].console_text(), "Registration Failed"), 0)
          << r << " registrar " << p;
    for (const auto& address : added) ++accounts[address];
    EXPECT_EQ(count_of(runs.back().drawn_texts(), kRemovedReport), 1) << r;
    accounts.erase(gone);
    EXPECT_EQ(differences(accounts, address_counts(whole_file("zjmail.txt", 107))), "") << r;
    for (const auto& address : added)
      EXPECT_EQ(whole_file("s" + address, 389).size(), 389u) << r << " welcome of " << address;
    EXPECT_FALSE(folder.exists("s" + gone)) << r;
    EXPECT_FALSE(folder.exists("remacc.txt")) << r;
  }
}

// Two programs step by step: the first waits on a screen, keys held back, while the second
// does its work; then the first goes on.
TEST_F(SecondInstance, MailToAnAccountRemovedWhileItWasTypedIsRefused) {
  ASSERT_EQ(folder
                .run(splash_key() + register_user("Ann", "ann@x.org") +
                     register_user("Bob", "bob@x.org") + exit_choice())
                .status,
            1);
  StartedRun writer = folder.start_piped("-writer");
  writer.feed(splash_key() + sign_in("ann@x.org") + "1\nbob@x.org\nHi\n");
  ASSERT_TRUE(writer.wait_until_shown("Message ::"));  // Bob was found as the recipient
  const ProgramRun remover =
      folder.run(splash_key() + sign_in("bob@x.org") + remove_account() + exit_choice());
  ASSERT_EQ(count_of(remover.drawn_texts(), kRemovedReport), 1) << remover.error_output;
  writer.feed(std::string("body#\nk") + log_out() + exit_choice());
  const ProgramRun sent = writer.wait();
  ASSERT_EQ(sent.status, 1) << sent.error_output;
  EXPECT_EQ(count_of(sent.drawn_texts(), "Message Could Not Be Sent."), 1);
  EXPECT_EQ(count_of(sent.drawn_texts(), kSentReport), 0);
  EXPECT_NE(sent.console_text().find("bob@x.org is no longer registered"), std::string::npos);
  EXPECT_FALSE(folder.exists("sbob@x.org"));
  EXPECT_FALSE(folder.exists("ann@x.org"));  // no sent copy of mail that went nowhere
  // Registered again, the address starts afresh.
  ASSERT_EQ(folder.run(splash_key() + register_user("Bob", "bob@x.org") + exit_choice()).status, 1);
  const Counts inbox = subject_counts(whole_file("sbob@x.org", 389));
  EXPECT_EQ(inbox, (Counts{{"WELCOME", 1}}));
}

TEST_F(SecondInstance, ADeleteKeepsAMessageWithTheSameIdThatArrivedAfterTheListing) {
  ASSERT_EQ(folder
                .run(splash_key() + register_user("Ann", "ann@x.org") +
                     register_user("Bob", "bob@x.org") + sign_in("ann@x.org") +
                     send_mail("bob@x.org", "Seen") + log_out() + exit_choice())
                .status,
            1);
  StartedRun deleter = folder.start_piped("-deleter");
  deleter.feed(splash_key() + sign_in("bob@x.org") + "2\n");
  ASSERT_TRUE(deleter.wait_until_shown("Select Your Choice[0 to 2]:: "));
  // A new run numbers from 16 again: the message that arrives now has the listed one's id.
  const ProgramRun late = folder.run(splash_key() + sign_in("ann@x.org") +
                                     send_mail("bob@x.org", "Unseen") + log_out() + exit_choice());
  ASSERT_EQ(count_of(late.drawn_texts(), kSentReport), 1) << late.error_output;
  deleter.feed("2\n16\nk" + log_out() + exit_choice());
  const ProgramRun deleted = deleter.wait();
  ASSERT_EQ(deleted.status, 1) << deleted.error_output;
  EXPECT_EQ(count_of(deleted.console_text(), kDeletedReport), 1);
  const std::string inbox = whole_file("sbob@x.org", 389);
  EXPECT_EQ(subject_counts(inbox), (Counts{{"WELCOME", 1}, {"Unseen", 1}}));
  EXPECT_EQ(message_at(inbox, 1).id, 16);
}

// Another program's delete makes room, and newer mail of the listed id takes the place the
// listing knew: the delete takes the listed message alone.
TEST_F(SecondInstance, ADeleteAfterAnotherProgramsTakesOnlyWhatItListed) {
  ASSERT_EQ(folder
                .run(splash_key() + register_user("Ann", "ann@x.org") +
                     register_user("Bob", "bob@x.org") + sign_in("ann@x.org") +
                     send_mail("bob@x.org", "Old16") + log_out() + exit_choice())
                .status,
            1);
  StartedRun lister = folder.start_piped("-lister");
  lister.feed(splash_key() + sign_in("bob@x.org") + "2\n2\n");
  ASSERT_TRUE(lister.wait_until_shown("Enter Msg Id For Delete Message::"));
  const ProgramRun other =
      folder.run(splash_key() + sign_in("bob@x.org") + delete_from_inbox(1) + log_out() +
                 exit_choice());
  ASSERT_EQ(count_of(other.console_text(), kDeletedReport), 1) << other.error_output;
  const ProgramRun late = folder.run(splash_key() + sign_in("ann@x.org") +
                                     send_mail("bob@x.org", "New16") + log_out() + exit_choice());
  ASSERT_EQ(count_of(late.drawn_texts(), kSentReport), 1) << late.error_output;
  lister.feed("16\nk" + log_out() + exit_choice());
  const ProgramRun deleted = lister.wait();
  ASSERT_EQ(deleted.status, 1) << deleted.error_output;
  EXPECT_EQ(count_of(deleted.console_text(), kDeletedReport), 1);
  EXPECT_EQ(subject_counts(whole_file("sbob@x.org", 389)), (Counts{{"New16", 1}}));
}

// The account goes while its inbox is listed: the delete changes nothing, so no empty inbox
// comes back to keep the address from being registered again.
TEST_F(SecondInstance, ADeleteAfterTheAccountWasRemovedBringsNothingBack) {
  ASSERT_EQ(folder.run(splash_key() + register_user("Bob", "bob@x.org") + exit_choice()).status,
            1);
  StartedRun lister = folder.start_piped("-lister");
  lister.feed(splash_key() + sign_in("bob@x.org") + "2\n2\n");
  ASSERT_TRUE(lister.wait_until_shown("Enter Msg Id For Delete Message::"));
  const ProgramRun remover =
      folder.run(splash_key() + sign_in("bob@x.org") + remove_account() + exit_choice());
  ASSERT_EQ(count_of(remover.drawn_texts(), kRemovedReport), 1) << remover.error_output;
  lister.feed("1\nk" + log_out() + exit_choice());
  const ProgramRun deleted = lister.wait();
  ASSERT_EQ(deleted.status, 1) << deleted.error_output;
  EXPECT_EQ(count_of(deleted.console_text(),
                     "\n\t\tMessage Not Deleted: Account No Longer Exists."), 1);
  EXPECT_EQ(count_of(deleted.console_text(), kDeletedReport), 0);
  EXPECT_FALSE(folder.exists("sbob@x.org"));
  ASSERT_EQ(folder.run(splash_key() + register_user("Bob", "bob@x.org") + exit_choice()).status,
            1);
  EXPECT_EQ(subject_counts(whole_file("sbob@x.org", 389)), (Counts{{"WELCOME", 1}}));
}

}  // namespace
