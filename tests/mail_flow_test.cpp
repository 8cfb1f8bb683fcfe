// One message followed from compose to delete, the refused recipient, and the ids of a run,
// through the real program.

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

// Feeds scripted keys to the program in a folder of its own, then checks the records left on disk
// and the text and drawings the run produced. A script is joined in screen order, from the splash
// key through registration, sign-in and menu choices to exit, so one key too many or too few lands
// on the wrong screen. Sent mail lies in a file named by the address, the inbox in one with "s" in
// front. Registration leaves a welcome message with id 1 in the inbox, so mail sent by a test
// starts at index 1 there but at index 0 in the sent file.
class MailFlow : public ::testing::Test {
 protected:
  const std::string users = register_user("Ann", "ann@x.org") + register_user("Bob", "bob@x.org");
  ProgramFolder folder;
};

TEST_F(MailFlow, AMessageLandsInBothMailboxesAndIsListedReadAndDeleted) {
  // Only the first word of the recipient line is the address; " hello there" and its line end stay
  // unread and open the body, after the subject has been taken from the next line. The # ends the
  // body and is not stored.
  const std::string send =
      "1\nBOB@X.ORG hello there\n"
      "Greetings\n"
      "line one\nline two#\n"
      "k";
  const std::string read =
      "2\n"
      "1\n16\n"
      "k";
  const std::string remove =
      "2\n"
      "2\n16\n"
      "k";
  const ProgramRun run =
      folder.run(splash_key() + users + sign_in("ann@x.org") + send + log_out() +
                 sign_in("bob@x.org") + read + remove + log_out() + exit_choice());
  // Status 1 is the exit choice; a script that ran out of keys would end with another status.
  ASSERT_EQ(run.status, 1) << run.error_output;

  const std::string sent = folder.read_file("ann@x.org");
  ASSERT_EQ(sent.size(), 389u);
  const Message m = message_at(sent, 0);
  EXPECT_EQ(m.id, 16);
  EXPECT_EQ(m.toid, "BOB@X.ORG");
  EXPECT_EQ(m.frmid, "ann@x.org");
  EXPECT_EQ(m.sub, "Greetings");
  EXPECT_EQ(m.body, " hello there\nline one\nline two");
  EXPECT_TRUE(run.drew("Message will Successful Sent."));

  // The inbox held the welcome message and the same 389 bytes; the delete left the welcome.
  const std::string inbox = folder.read_file("sbob@x.org");
  ASSERT_EQ(inbox.size(), 389u);
  EXPECT_EQ(message_at(inbox, 0).id, 1);
  EXPECT_NE(run.console_text().find("\n\t\tMessage Deleted .."), std::string::npos);
  // The message view showed it.
  const std::string console = run.console_text();
  EXPECT_NE(console.find("\n\nFrom    :: ann@x.org\n\nSubject :: Greetings\n\nDate    :: "),
            std::string::npos);
  EXPECT_NE(console.find("\n\nMessage :: \n\n hello there\nline one\nline two"), std::string::npos);
  // Before the delete, the listing showed the message as a row.
  EXPECT_NE(console.find("16      ann@x.org             Greetings           " + m.mdate + "\n"),
            std::string::npos);
}

TEST_F(MailFlow, IdsGoOnThroughARunAndStartAgainAtSixteen) {
  const std::string send = "1\nbob@x.org\nS\nbody#\nk";
  ProgramRun run = folder.run(splash_key() + users + sign_in("ann@x.org") + send + send +
                              log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  // The accounts are still in the folder, so this run signs in without registering. Its id count
  // starts afresh, which leaves two messages with id 16 in one inbox.
  run = folder.run(splash_key() + sign_in("ann@x.org") + send + log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string inbox = folder.read_file("sbob@x.org");
  ASSERT_EQ(inbox.size(), 4u * 389);
  EXPECT_EQ(message_at(inbox, 1).id, 16);
  EXPECT_EQ(message_at(inbox, 2).id, 17);
  EXPECT_EQ(message_at(inbox, 3).id, 16);
  // The welcome message shifts the inbox by one record: the second sent message is at byte 389 of
  // the sent file and at byte 778 of the inbox, and both copies must be identical.
  EXPECT_EQ(folder.read_file("ann@x.org").substr(389, 389), inbox.substr(2 * 389, 389));
}

TEST_F(MailFlow, RefusedRecipientsAreAskedAgainTakingTheNextWordTyped) {
  // "admin" and an unknown address are refused; the next word on the line is tried at once.
  const std::string send =
      "1\nadmin nobody@x.org bob@x.org\n"
      "kk"
      "S\n"
      "#\n"
      "k";
  const ProgramRun run =
      folder.run(splash_key() + users + sign_in("ann@x.org") + send + log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string console = run.console_text();
  const std::string refusal = "\n\n\t\t\tEmail Id Does Not Exist.\n\t\t\tPlease Enter Again.";
  EXPECT_EQ(count_of(console, refusal), 2);
  // Drawn once at first and once more after each of the two refusals.
  EXPECT_EQ(count_of(run.drawn_texts(), "Compose Mail"), 3);
  const Message m = message_at(folder.read_file("sbob@x.org"), 1);
  EXPECT_EQ(m.toid, "bob@x.org");
  EXPECT_EQ(m.body, "\n");
  EXPECT_FALSE(folder.exists("sadmin"));
}

TEST_F(MailFlow, ABodyThatFillsUpDropsTheRestOfItsLineAndNothingElse) {
  // The body begins with the line end left after the recipient, so 253 letters fill it.
  struct Case {
    const char* name;
    std::string typed;
    std::string body;
  };
  const std::string full(253, 'a');
  const Case cases[] = {
      {"words after the 254th", full + " 4 yes, see you at 5#\n", "\n" + full},
      {"the line ends at the 254th", full + "\n", "\n" + full},
      {"the 254th is a line end", full.substr(1) + "\n", "\n" + full.substr(1) + "\n"},
  };
  for (const Case& c : cases) {
    // A folder for each case keeps its message at index 1; in a shared one, index 1 would still
    // hold the first case's message.
    ProgramFolder here;
    const ProgramRun run = here.run(splash_key() + users + sign_in("ann@x.org") +
                                    "1\nbob@x.org\nS\n" + c.typed + "k" + log_out() +
                                    exit_choice());
    ASSERT_EQ(run.status, 1) << c.name << ": " << run.error_output;
    EXPECT_FALSE(run.drew(kRemovedReport)) << c.name;
    EXPECT_EQ(here.read_file("zjmail.txt").size(), 2u * 107) << c.name;
    EXPECT_EQ(message_at(here.read_file("sbob@x.org"), 1).body, c.body) << c.name;
    EXPECT_EQ(run.console_text().find("Invalid Choice."), std::string::npos) << c.name;
  }
}

TEST_F(MailFlow, TheAdministratorSendsFromTheFileAdmin) {
  const ProgramRun run =
      folder.run(splash_key() + users + sign_in("admin", "morel") +
                 "1\nbob@x.org\nHi\nfrom admin#\nk" + "3\n0\n" + log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  // The administrator never registers, so the file exists only because of this message.
  const Message m = message_at(folder.read_file("admin"), 0);
  EXPECT_EQ(m.frmid, "admin");
  EXPECT_EQ(m.id, 16);
  EXPECT_NE(run.console_text().find("16      bob@x.org             Hi"), std::string::npos);
}

TEST_F(MailFlow, RemovingAnAccountTakesItsRecordsAndMailboxes) {
  // Sending first gives Ann a sent file as well as an inbox, so the removal has both to delete.
  const ProgramRun run = folder.run(splash_key() + users + sign_in("ann@x.org") +
                                    "1\nbob@x.org\nS\nb#\nk" + "4\nyes\n" + "kk" + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_TRUE(run.drew("Your Acccount Have Been Deleted."));
  EXPECT_TRUE(run.drew("Please Enter Any Key To Log Out."));
  const std::string accounts = folder.read_file("zjmail.txt");
  ASSERT_EQ(accounts.size(), 107u);
  EXPECT_EQ(account_at(accounts, 0).email, "bob@x.org");
  EXPECT_FALSE(folder.exists("ann@x.org"));
  EXPECT_FALSE(folder.exists("sann@x.org"));
  EXPECT_FALSE(folder.exists("remacc.txt"));
  // "es" after the "y" reached the start menu, where letters are an invalid choice.
  EXPECT_NE(run.console_text().find("Invalid Choice."), std::string::npos);
}

TEST_F(MailFlow, TheUserListShowsEveryAccountWithAMaskedPassword) {
  const ProgramRun run = folder.run(splash_key() + users + sign_in("admin", "morel") + "4\nk" +
                                    log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string rule(77, '=');
  // Pads with spaces and never cuts: "Ann" becomes 13 characters, while longer text keeps its
  // length.
  const auto pad = [](std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
  };
  const auto row = [&](const std::string& name, const std::string& address) {
    // The name appears twice because the expected first and last names are the same.
    return pad(name, 13) + pad(name, 13) + pad(address, 25) + pad("********", 15) + "\n";
  };
  const std::string expected = "\n\n\n\n\n\n" + rule + "\n" + "First Name " + " Last Name " +
                               "         Email Id         " + "    Password   \n" + rule + "\n" +
                               row("Ann", "ann@x.org") + row("Bob", "bob@x.org");
  EXPECT_NE(run.console_text().find(expected), std::string::npos) << run.console_text();
  // The title is drawn as graphics, so it is looked for among the drawn texts and not in the
  // console text.
  EXPECT_TRUE(run.drew("All User Information"));
}

TEST(UserList, AMissingAccountFileSaysSo) {
  ProgramFolder folder;
  const ProgramRun run =
      folder.run(splash_key() + sign_in("admin", "morel") + "4\nk" + log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_NE(run.console_text().find("ERROR!!! FILE COULD NOT BE OPEN "), std::string::npos);
  EXPECT_FALSE(run.drew("All User Information"));
}

}  // namespace
