// The listings and reading and deleting by id, over mailbox files laid out by hand.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

// These keys end a script, so the program logs out and exits by itself and leaves a status to
// check.
const std::string kLeave = log_out() + exit_choice();

// A new fixture is made for each test, so each starts with its own folder. In it ann's inbox is
// the file named "s" plus her address, and her sent mailbox is the address alone.
class MailboxScreens : public ::testing::Test {
 protected:
  // Writing the account file directly spares a registration, which would put a welcome message
  // into the inbox and upset the rows and record counts expected below.
  void SetUp() override {
    folder.write_file("zjmail.txt", account_image("Ann", "Lee", "ann@x.org", "pw"));
  }
  // The keys must bring the program back to the menu that follows sign-in, since the log-out keys
  // come next: choice 2 opens the inbox and 0 leaves it.
  ProgramRun as_ann(const std::string& keys) {
    return folder.run(splash_key() + sign_in("ann@x.org") + keys + kLeave);
  }
  ProgramFolder folder;
};

TEST_F(MailboxScreens, RowsKeepTheirWidthsAndOnlyWholeRecordsAreListed) {
  const std::string subject49(49, 's');
  // The file is 2 * 389 + 100 = 878 bytes: two whole records and a piece too short to be a third.
  // The negative id shows that ids are listed with their sign.
  folder.write_file("sann@x.org", message_image(16, "ann@x.org", "bob@x.org", "Short", "b") +
                                      message_image(-3, "ann@x.org", "a-very-long-address@x.org",
                                                    subject49, "b", "Wed Jan 09 23:59:59 20") +
                                      std::string(100, 'x'));
  const ProgramRun run = as_ann("2\n0\n");
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string stars =
      "/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*\n";
  // One unbroken string runs from the heading to the prompt, so a third row for the torn piece
  // would break the match. The 25-character address and the 49-character subject are wider than
  // their columns: they are shown whole, with no blank after them.
  const std::string expected =
      "\n\n\n\n\n\n\n" + stars + "Msg Id  " + "         From         " + "       Subject       " +
      "       Date       \n" + stars +
      "16      bob@x.org             Short               Tue Mar 04 09:05:07 20\n" +
      "-3      a-very-long-address@x.org" + subject49 + "Wed Jan 09 23:59:59 20\n" +
      "\n\n\t\t1 for Read Message\n\t\t2 for Delete Message\n\t\t0 for Exit\n\t\tSelect Your "
      "Choice[0 to 2]:: ";
  EXPECT_NE(run.console_text().find(expected), std::string::npos) << run.console_text();
}

// A row shows a field up to its terminator, and one without a terminator up to the last byte
// of its width but one (the date, which needs none, whole): what follows a terminator is never
// shown.
TEST_F(MailboxScreens, RowsShowTheFieldsOfARecordWrittenElsewhereAsItsFieldsRead) {
  // The fields fill the record exactly: 2 bytes for the id, 30 + 30 for the addresses, 50 for the
  // subject, 255 for the body and 22 for the date make 389.
  std::string record(389, '\0');
  // The low byte comes first: 0x2a + 0x01 * 256 = 42 + 256 = 298. Read the other way round it
  // would be 10753, so a wrong byte order shows in the row.
  record[0] = '\x2a';
  record[1] = '\x01';                                 // id 298
  put_text(record, 2, std::string(30, 't'));          // the recipient, never shown in the inbox
  put_text(record, 32, std::string(30, 'f'));         // the sender, no terminator
  put_text(record, 62, "Sub\0after the terminator");  // the subject
  put_text(record, 112, std::string(255, 'b'));       // the body, not shown
  put_text(record, 367, std::string(22, 'd'));        // the date, full
  folder.write_file("sann@x.org", record);
  const ProgramRun run = as_ann("2\n0\n");
  ASSERT_EQ(run.status, 1) << run.error_output;
  // The subject comes right after 29 letters f, so a row showing the thirtieth would not match.
  // The menu text at the end does the same for the 22 bytes of the date.
  const std::string row = "298     " + std::string(29, 'f') + "Sub                 " +
                          std::string(22, 'd') + "\n\n\n\t\t1 for Read Message";
  EXPECT_NE(run.console_text().find(row), std::string::npos) << run.console_text();
}

TEST_F(MailboxScreens, TheSentScreenHasItsOwnCaptionsAndShowsTheRecipient) {
  folder.write_file("ann@x.org", message_image(16, "BOB@x.org", "ann@x.org", "Hi", "b"));
  const ProgramRun run = as_ann("3\n0\n");
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_NE(run.console_text().find(std::string("Msg Id ") + "           To          " +
                                    "       Subject       " + "       Date       \n"),
            std::string::npos);
  EXPECT_NE(run.console_text().find("16      BOB@x.org             Hi"), std::string::npos);
}

TEST_F(MailboxScreens, AnEmptyMailboxHasAHeadingAndNoRowsAMissingOneHasNoMail) {
  folder.write_file("sann@x.org", "");
  ProgramRun run = as_ann("2\n0\n");
  EXPECT_EQ(run.console_text().find("You Have No Mail"), std::string::npos);
  EXPECT_NE(run.console_text().find("Select Your Choice[0 to 2]:: "), std::string::npos);
  // No sent mailbox was written in this folder, so choice 3 ends in the notice, and the "k"
  // answers its wait for a key.
  run = as_ann("3\nk");
  EXPECT_NE(
      run.console_text().find("\n\n\n\t\tYou Have No Mail \n\n\t\tPlease Any Key to continue....."),
      std::string::npos);
  EXPECT_EQ(run.console_text().find("Select Your Choice[0 to 2]"), std::string::npos);
}

// An inbox that is there but cannot be opened has no mail to show either; the line below says
// why, where a missing one leaves it blank.
TEST_F(MailboxScreens, AnInboxThatCannotBeOpenedHasNoMailAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    const char* why;
  };
  // The link's target does not exist, yet the reason must name the link and not a missing file. A
  // plain blocking open of a FIFO for reading would wait for a writer, so a program that tried it
  // would hang here.
  const Case cases[] = {
      {"a link", [](const auto& at) { std::filesystem::create_symlink("elsewhere", at); },
       "the name is a link, not a file"},
      {"a FIFO", [](const auto& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       "not a plain file"},
      {"a second name",
       [](const auto& at) {
         std::ofstream(at.string() + "-first") << "";
         std::filesystem::create_hard_link(at.string() + "-first", at);
       },
       "the file has other names"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path inbox = folder.path() / "sann@x.org";
    // The cases share one folder, and neither a link nor a FIFO can be made at a name already
    // taken.
    std::filesystem::remove(inbox);
    c.plant(inbox);
    const ProgramRun run = as_ann("2\nk");
    ASSERT_EQ(run.status, 1) << c.what << ": " << run.error_output;
    const std::string shown = run.console_text();
    const std::string notice = "\n\n\n\t\tYou Have No Mail \ncould not open the mailbox ";
    const std::size_t at = shown.find(notice);
    ASSERT_NE(at, std::string::npos) << c.what << ": " << shown;
    const std::size_t end = shown.find("\n\t\tPlease Any Key to continue.....", at);
    ASSERT_NE(end, std::string::npos) << c.what << ": " << shown;
    const std::string reason = shown.substr(at + notice.size(), end - at - notice.size());
    EXPECT_EQ(reason.rfind("sann@x.org: ", 0), 0u) << c.what << ": " << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << c.what << ": one line: " << reason;
    EXPECT_NE(reason.find(c.why), std::string::npos) << c.what << ": " << reason;
    EXPECT_EQ(shown.find("Select Your Choice[0 to 2]"), std::string::npos) << c.what;
  }
}

TEST_F(MailboxScreens, AWrongChoiceListsTheMailboxAgain) {
  folder.write_file("sann@x.org", message_image(16, "ann@x.org", "bob@x.org", "Short", "b"));
  // Choice 2 lists the inbox; 3, -1 and x are each refused, with a "k" for the wait that follows;
  // 0 leaves. That makes three refusals and 1 + 3 = 4 listings.
  const ProgramRun run = as_ann("2\n3\nk-1\nkx\nk0\n");
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string console = run.console_text();
  EXPECT_EQ(count_of(console, "\n\t\tWrong Message ID."), 3);
  EXPECT_EQ(count_of(console, "16      bob@x.org"), 4);
}

TEST_F(MailboxScreens, ReadByIdShowsEveryMatchInFileOrder) {
  folder.write_file("sann@x.org", message_image(16, "ann@x.org", "first@x.org", "A", "one") +
                                      message_image(17, "ann@x.org", "other@x.org", "B", "two") +
                                      message_image(16, "ann@x.org", "third@x.org", "C", "three"));
  const ProgramRun run = as_ann("2\n1\n16\nkk");
  ASSERT_EQ(run.status, 1) << run.error_output;
  const std::string console = run.console_text();
  const auto first = console.find("From    :: first@x.org");
  const auto third = console.find("From    :: third@x.org");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(third, std::string::npos);
  EXPECT_LT(first, third);
  EXPECT_EQ(console.find("From    :: other@x.org"), std::string::npos);
  EXPECT_NE(console.find("\n\nDate    :: Tue Mar 04 09:05:07 20\n\nMessage :: \n\nthree"),
            std::string::npos);
}

// Every record a listing or a read by id reads passes through the working message, so it ends
// on the mailbox's last whole record; a later welcome message keeps that record's recipient.
TEST_F(MailboxScreens, TheWorkingMessageEndsOnTheLastRecordRead) {
  // The recipients differ, so the one left over names the record read last. That record has id 18,
  // which no script asks for, and the four bytes after it are no record.
  folder.write_file("sann@x.org", message_image(16, "one@x.org", "a@x.org", "A", "1") +
                                      message_image(17, "two@x.org", "b@x.org", "B", "2") +
                                      message_image(16, "three@x.org", "c@x.org", "C", "3") +
                                      message_image(18, "last@x.org", "d@x.org", "D", "4") +
                                      "torn");
  const struct {
    const char* what;
    const char* keys;
  } cases[] = {{"listing", "2\n0\n"}, {"read by id", "2\n1\n16\nkk"}, {"no match", "2\n1\n99\n"}};
  for (const auto& c : cases) {
    // The registration has to happen in the same run, after log-out, so that it finds the working
    // message as the mailbox screen left it.
    const std::string keys = splash_key() + sign_in("ann@x.org") + c.keys + log_out() +
                             register_user("New", "One", "City", "new@x.org\n", "pw") +
                             exit_choice();
    folder.write_file("zjmail.txt", account_image("Ann", "Lee", "ann@x.org", "pw"));
    std::filesystem::remove(folder.path() / "snew@x.org");
    const ProgramRun run = folder.run(keys);
    ASSERT_EQ(run.status, 1) << c.what << run.error_output;
    EXPECT_EQ(message_at(folder.read_file("snew@x.org"), 0).toid, "last@x.org") << c.what;
  }
}

TEST_F(MailboxScreens, DeleteByIdDropsEveryMatchAndKeepsTheRestInOrder) {
  // An id that matches nothing, or is not a number, still gets the deleted report; only the
  // records left tell the cases apart.
  struct Case {
    const char* name;
    std::string id_typed;
    std::vector<int> ids_left;
  } cases[] = {
      {"an id with two records", "16", {17}},
      {"an id no record has", "99", {16, 17, 16}},
      {"not a number", "x", {16, 17, 16}},
  };
  for (const auto& c : cases) {
    const std::string file = message_image(16, "a", "b", "A", "1") +
                             message_image(17, "a", "b", "B", "2") +
                             message_image(16, "a", "b", "C", "3");
    // The four bytes of the tail are gone after the delete even when no record matches: 3 * 389 =
    // 1167 bytes are left, not 1171.
    folder.write_file("sann@x.org", file + "tail");
    // A temporary file left from earlier must not find its way into the rewritten inbox: its
    // record 40 would change the size.
    folder.write_file("Tempzj", message_image(40, "a", "b", "stale", "old"));
    const ProgramRun run = as_ann("2\n2\n" + c.id_typed + "\nk");
    ASSERT_EQ(run.status, 1) << c.name << run.error_output;
    EXPECT_NE(run.console_text().find("\n\t\tMessage Deleted .."), std::string::npos) << c.name;
    const std::string left = folder.read_file("sann@x.org");
    ASSERT_EQ(left.size(), 389 * c.ids_left.size()) << c.name;
    for (std::size_t i = 0; i < c.ids_left.size(); ++i)
      EXPECT_EQ(message_at(left, i).id, c.ids_left[i]) << c.name;
    EXPECT_FALSE(folder.exists("Tempzj")) << c.name;
  }
}

TEST_F(MailboxScreens, TheAdministratorsMailboxesAreAdminAndSadmin) {
  folder.write_file("admin", message_image(16, "bob@x.org", "admin", "A", "1"));
  folder.write_file("sadmin", message_image(5, "admin", "x@y.z", "B", "2"));
  // Choice 3 opens "admin", the sent mailbox, and 2 opens "sadmin", the inbox; the names follow
  // the rule used for an address. Each holds one message, so deleting it leaves no bytes.
  const ProgramRun run =
      folder.run(splash_key() + sign_in("admin", "morel") + "3\n2\n16\nk" + "2\n2\n5\nk" + kLeave);
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_EQ(folder.read_file("admin").size(), 0u);
  EXPECT_EQ(folder.read_file("sadmin").size(), 0u);
}

}  // namespace
