// A file operation that fails keeps every record and says so on the screen that asked for it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <span>
#include <sstream>
#include <vector>

#include "accounts/registration.h"
#include "accounts/removal.h"
#include "files/names.h"
#include "folder/mail_folder.h"
#include "mail/compose.h"
#include "mail/listing.h"
#include "mail/mailbox_screen.h"
#include "rules/account_file.h"
#include "rules/names.h"
#include "rules/removal.h"
#include "testing/record_bytes.h"
#include "testing/screen_fixture.h"

namespace {

using namespace testing_support;
using files::Fault;
using files::Operation;

// Calls the screens' functions inside the test process, with queued keys and a disk that can be
// told to fail. A test writes its starting files, arms a fault with fail_next, queues keys with
// type, calls the function, and then compares both what was shown and the bytes left in the files.
// The signed-in user and the message being written live in the global app::g, which has to be set
// before a send or a removal is called directly. A fault strikes one call of its operation, after
// letting a given number pass, so the order in which the code touches the disk decides which step
// fails.
class FailurePaths : public ::testing::Test, public ScreenFixture {
 protected:
  bool saw(const std::string& text) const { return screens_seen().find(text) != std::string::npos; }
  // Ann writing to Bob: both registered, so that only the disk can fail the send.
  void ann_writes_to_bob() {
    files::put_file("zjmail.txt", account_image("Ann", "Lee", "ann@x.org", "pw") +
                                      account_image("Bob", "Ray", "bob@x.org", "pw"));
    sign_in_as("ann@x.org");
    std::snprintf(app::g.frmid1, sizeof app::g.frmid1, "bob@x.org");
    std::snprintf(app::g.iid, sizeof app::g.iid, "sbob@x.org");
  }
  // Two messages, so that a delete of 16 that went through, or one that lost 17, would show as a
  // difference in the bytes.
  const std::string inbox =
      message_image(16, "ann@x.org", "bob@x.org", "A", "1") + message_image(17, "a", "b", "B", "2");
};

// What a listing of the mailbox as it stands tells a delete.
std::unique_ptr<folder::ListedMessages> listing_of(const std::string& mailbox) {
  // The callback ignores the records and only keeps the scan going to the end; what is wanted is
  // the listing handed back through the last argument. It can be null if the scan failed, so
  // callers check it before use.
  std::unique_ptr<folder::ListedMessages> listed;
  EXPECT_TRUE(folder::current().list_message_images(
      mailbox, [](std::span<const std::uint8_t>) { return files::ScanStep::kContinue; }, &listed));
  return listed;
}

TEST_F(FailurePaths, AFailedDeleteKeepsTheMailboxWhicheverStepFails) {
  struct Case {
    const char* name;
    Operation op;
    Fault fault;
  } cases[] = {
      {"creating Tempzj", Operation::kOpenWrite, Fault::kIoError},
      {"writing Tempzj", Operation::kWrite, Fault::kShortWrite},
      {"flushing Tempzj", Operation::kSync, Fault::kIoError},
      {"renaming Tempzj", Operation::kRename, Fault::kIoError},
      {"reading the listed records again", Operation::kRead, Fault::kIoError},
  };
  files::put_file("zjmail.txt", account_image("Ann", "Lee", "ann@x.org", "pw"));
  sign_in_as("ann@x.org");
  for (const auto& c : cases) {
    // Written anew so that each case starts from the same two messages.
    files::put_file("sann@x.org", inbox);
    const auto listed = listing_of("sann@x.org");
    ASSERT_TRUE(listed) << c.name;
    // Armed only after the listing is taken, so that the read fault meets the delete's second
    // reading of the records and not the listing's own.
    disk().fail_next(c.op, c.fault);
    // The id of the message to delete, then a key to leave the result.
    type("16\nk");
    mail::delete_by_id("sann@x.org", *listed);
    EXPECT_EQ(files::file_bytes("sann@x.org"), inbox) << c.name;
    EXPECT_FALSE(files::file_exists("Tempzj")) << c.name;
    EXPECT_TRUE(saw("Message Not Deleted: Mailbox Kept As It Was.")) << c.name;
    EXPECT_FALSE(saw("Message Deleted ..")) << c.name;
  }
}

TEST_F(FailurePaths, AFailedRemovalKeepsTheAccountAndBothMailboxes) {
  const std::string accounts = account_image("Ann", "Lee", "ann@x.org", "pw");
  files::put_file("zjmail.txt", accounts);
  files::put_file("sann@x.org", inbox);
  files::put_file("ann@x.org", inbox);
  sign_in_as("ann@x.org");
  // The rename puts remacc.txt in place of zjmail.txt. Until it succeeds the old account file
  // still stands, so neither mailbox may have been touched by then.
  disk().fail_next(Operation::kRename);
  type("k");
  screen::initgraph();
  EXPECT_FALSE(accounts::removeacc());
  EXPECT_EQ(files::file_bytes("zjmail.txt"), accounts);
  EXPECT_TRUE(files::file_exists("sann@x.org"));
  EXPECT_TRUE(files::file_exists("ann@x.org"));
  EXPECT_FALSE(files::file_exists("remacc.txt"));
  EXPECT_TRUE(saw("Your Account Could Not Be Deleted."));
  EXPECT_FALSE(saw("Your Acccount Have Been Deleted."));
}

TEST_F(FailurePaths, AMessageWhoseInboxCopyFailsIsNotReportedSentAndKeepsNoSentCopy) {
  ann_writes_to_bob();
  app::g.m.setmsgid(16);
  disk().fail_next(Operation::kWrite, Fault::kNoSpace);
  type("k");
  screen::initgraph();
  mail::write_msg();
  EXPECT_TRUE(saw("Message Could Not Be Sent."));
  EXPECT_FALSE(saw("Message will Successful Sent."));
  EXPECT_EQ(files::file_bytes("sbob@x.org"), "");
  EXPECT_FALSE(files::file_exists("ann@x.org"));
  // The inbox name is back to its bare "s" after a failed send too, no longer Bob's.
  EXPECT_STREQ(app::g.iid, "s");
}

TEST_F(FailurePaths, ASentCopyThatFailsIsSaidAfterTheMessageWasSent) {
  ann_writes_to_bob();
  disk().fail_next(Operation::kOpenAppend, Fault::kIoError, 1);  // the second append: sent copy
  type("k");
  screen::initgraph();
  mail::write_msg();
  EXPECT_TRUE(saw("Message will Successful Sent."));
  EXPECT_TRUE(saw("No Copy Kept In Sent Mail."));
  // The size of one message record: Bob's copy is whole and there is just one.
  EXPECT_EQ(files::file_bytes("sbob@x.org").size(), 389u);
}

TEST_F(FailurePaths, ARegistrationWhoseRecordFailsDeliversNoWelcomeMessage) {
  // A short write fails partway through the record, so the empty account file expected below means
  // that the part written was taken back.
  disk().fail_next(Operation::kWrite, Fault::kShortWrite);
  type("Ann\rLee\rRome\rann@x.org\npw\rk");
  accounts::write_newuser();
  EXPECT_TRUE(saw("Registration Failed: Account Not Saved."));
  EXPECT_EQ(files::file_bytes("zjmail.txt"), "");
  EXPECT_FALSE(files::file_exists("sann@x.org"));
}

// The account is saved and can sign in; only its welcome is missing, and the screen says so.
TEST_F(FailurePaths, ARegistrationWhoseWelcomeFailsSaysSoAndKeepsTheAccount) {
  const struct {
    const char* name;
    Operation op;
    Fault fault;
  } cases[] = {
      {"a full disk", Operation::kWrite, Fault::kNoSpace},
      {"EIO opening the inbox", Operation::kOpenAppend, Fault::kIoError},
  };
  for (const auto& c : cases) {
    // The case before saved Ann's account, and her address has to be free for her to register
    // again.
    std::filesystem::remove("zjmail.txt");
    disk().fail_next(c.op, c.fault, 1);        // the account's record first, then the welcome
    type("Ann\rLee\rRome\rann@x.org\npw\rk");  // a fresh screen for each case
    accounts::write_newuser();
    EXPECT_TRUE(saw("Welcome Message Not Delivered.")) << c.name;
    EXPECT_FALSE(saw("Registration Failed")) << c.name;
    EXPECT_EQ(account_at(files::file_bytes("zjmail.txt"), 0).email, "ann@x.org") << c.name;
    // On the full disk the inbox was already opened when the write failed, so the file made for
    // the welcome has to be removed again.
    EXPECT_FALSE(files::file_exists("sann@x.org")) << c.name;
    // Shows that the fault was really met, and that none is left over to strike the next case.
    EXPECT_FALSE(disk().pending(c.op)) << c.name;
  }
}

// What decides is the flush: a close that fails after it leaves the record on disk, and a screen
// that said otherwise would have the user send the message or register again.
TEST_F(FailurePaths, ACloseThatFailsAfterTheFlushIsToldAsDone) {
  ann_writes_to_bob();
  disk().fail_next(Operation::kClose);  // the inbox copy's
  type("k");
  screen::initgraph();
  // The failed close is told on standard error only, so the test reads it there while the screen
  // reports success.
  testing::internal::CaptureStderr();
  mail::write_msg();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("closing it failed"), std::string::npos);
  EXPECT_TRUE(saw("Message will Successful Sent."));
  EXPECT_FALSE(saw("Message Could Not Be Sent."));
  EXPECT_EQ(files::file_bytes("sbob@x.org").size(), 389u);

  // Starts the account file afresh, so that the 107 bytes expected below are Cy's record alone.
  std::filesystem::remove("zjmail.txt");
  disk().fail_next(Operation::kClose);  // the account record's
  type("Cy\rLee\rRome\rcy@x.org\npw\rk");
  testing::internal::CaptureStderr();
  accounts::write_newuser();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("closing it failed"), std::string::npos);
  EXPECT_FALSE(saw("Registration Failed: Account Not Saved."));
  EXPECT_EQ(files::file_bytes("zjmail.txt").size(), 107u);
  EXPECT_EQ(files::file_bytes("scy@x.org").size(), 389u);  // the welcome message
}

// Whitespace runs as single blanks, so that a reason wrapped over rows reads as one line.
std::string collapsed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // A NUL counts as a blank too, since the text of a screen can hold them.
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\0';
    // A blank is added only after a non-blank, so leading blanks vanish and a run at the end
    // leaves one: "the disk\n  is full  " becomes "the disk is full ".
    if (!blank)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  return out;
}

// Every failure text is shown with its reason in plain words, whole words within the columns,
// on its own screen with its title still there, while that screen waits for its key.
TEST_F(FailurePaths, EveryFailureTextFitsItsScreenWithItsReasonInPlainWords) {
  struct Case {
    const char* name;
    Operation op;
    Fault fault;
    // Calls of the operation that succeed before the fault. It is 1 for the welcome, whose write
    // follows the account record's, and for the sent copy, whose append follows the inbox copy's.
    int calls_to_pass;
    // Every key up to the function's return. The failed removal needs "5" after its "k" because
    // the account is still there and the home menu comes back; when only the mail files fail, the
    // account is gone and the "k" is the last key.
    const char* keys;
    // A plain function pointer, so the lambdas can capture nothing and reach the session through
    // app::g.
    void (*run)();
    const char* title;
    const char* headline;
    const char* reason;
  } cases[] = {
      {"registration", Operation::kWrite, Fault::kShortWrite, 0,
       "Ann\rLee\rRome\rcy.long.address@x.org\npw\rk", [] { accounts::write_newuser(); },
       "New User Registration", "Registration Failed: Account Not Saved.",
       "could not write a record to the file zjmail.txt: the disk is full"},
      {"welcome", Operation::kWrite, Fault::kNoSpace, 1,
       "Ann\rLee\rRome\rcy.long.address@x.org\npw\rk", [] { accounts::write_newuser(); },
       "New User Registration", "Welcome Message Not Delivered.",
       "could not write a record to the file scy.long.address@x.org: the disk is full"},
      {"inbox copy", Operation::kWrite, Fault::kNoSpace, 0, "bob@x.org\nHi\nbody#\nk",
       [] { app::g.m.compose_mail(); }, "Compose Mail", "Message Could Not Be Sent.",
       "could not write a record to the file sbob@x.org: the disk is full"},
      {"sent copy", Operation::kOpenAppend, Fault::kIoError, 1, "bob@x.org\nHi\nbody#\nk",
       [] { app::g.m.compose_mail(); }, "Compose Mail", "No Copy Kept In Sent Mail.",
       "could not open the file ann@x.org for appending: the disk could not be read or written"},
      {"delete", Operation::kRename, Fault::kIoError, 0, "2\n16\nk", [] { mail::read_msg_inbox(); },
       "Inbox Mail Information", "Message Not Deleted: Mailbox Kept As It Was.",
       "could not rename the temporary file Tempzj to sann@x.org: the disk could not be read or "
       "written"},
      {"removal", Operation::kRename, Fault::kIoError, 0, "4\ny\nk5\n", [] { app::g.s.mainpage(); },
       "Welcome To ZJ Mail Server", "Your Account Could Not Be Deleted.",
       "could not rename the temporary file remacc.txt to zjmail.txt: the disk could not be "
       "read or written"},
      {"mail files of a removal", Operation::kRemove, Fault::kIoError, 0, "4\ny\nk",
       [] { app::g.s.mainpage(); }, "Welcome To ZJ Mail Server",
       "Some Mail Files Could Not Be Deleted.",
       "could not remove the file ann@x.org: the disk could not be read or written"},
  };
  for (const auto& c : cases) {
    // Set up again for each case: the account file goes back to Ann and Bob, which frees the long
    // address the registration cases share, and Ann is signed in once more.
    ann_writes_to_bob();
    files::put_file("sann@x.org", inbox);
    files::put_file("ann@x.org", inbox);
    disk().fail_next(c.op, c.fault, c.calls_to_pass);
    type(c.keys);
    c.run();
    const auto& shots = screens_at_keys();
    const auto shown = std::find_if(shots.begin(), shots.end(), [&](const std::string& shot) {
      return shot.find(c.headline) != std::string::npos;
    });
    ASSERT_NE(shown, shots.end()) << c.name;
    // The line break after the title makes sure that no failure text has run on to the title's
    // row.
    EXPECT_NE(shown->find(std::string(c.title) + "\n"), std::string::npos) << c.name << *shown;
    EXPECT_NE(collapsed(*shown).find(c.reason), std::string::npos) << c.name << *shown;
    std::istringstream rows(*shown);
    for (std::string row; std::getline(rows, row);) {
      // The length 2 makes the NUL one of the characters to strip; without it the set would end at
      // the blank. For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the
      // whole row is erased.
      row.erase(row.find_last_not_of(" \0", std::string::npos, 2) + 1);
      // At most 79 characters, one short of the full 80 columns.
      EXPECT_LT(row.size(), 80u) << c.name << ": " << row;
    }
    EXPECT_FALSE(disk().pending(c.op)) << c.name;
  }
}

// A removal whose mailboxes could not go leaves its intent, and finishing it later removes them.
TEST_F(FailurePaths, MailboxesARemovalCouldNotDeleteGoWhenItIsFinished) {
  ann_writes_to_bob();
  // Ann gets no inbox file here, so finishing the removal must also accept a mailbox that does not
  // exist.
  files::put_file("ann@x.org", inbox);
  disk().fail_next(Operation::kRemove);  // the first to go: the sent file
  type("k");
  screen::initgraph();
  // True although a mailbox is left: the account itself is gone, and that is what the result
  // tells.
  EXPECT_TRUE(accounts::removeacc());
  EXPECT_TRUE(files::file_exists("ann@x.org"));
  // The intent holds the removed account's record byte for byte, so whose files remain is still
  // known after the account file has lost it.
  EXPECT_EQ(files::file_bytes(rules::kRemovalIntent),
            account_image("Ann", "Lee", "ann@x.org", "pw"));
  // The fault was used up by the first attempt, so this one can delete the sent file, and only
  // then may the intent go.
  EXPECT_TRUE(rules::finish_interrupted_removal().ok());
  EXPECT_FALSE(files::file_exists("ann@x.org"));
  EXPECT_FALSE(files::file_exists(rules::kRemovalIntent));
}

}  // namespace
