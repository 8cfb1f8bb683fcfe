// A file operation that fails keeps every record and says so on the screen that asked for it.

#include <gtest/gtest.h>

#include "accounts/account_file.h"
#include "accounts/registration.h"
#include "accounts/removal.h"
#include "mail/compose.h"
#include "mail/mailbox_screen.h"
#include "testing/record_bytes.h"
#include "testing/screen_fixture.h"

namespace {

using namespace testing_support;
using files::Fault;
using files::Operation;

class FailurePaths : public ::testing::Test, public ScreenFixture {
 protected:
  bool saw(const std::string& text) const { return screens_seen().find(text) != std::string::npos; }
  const std::string inbox =
      message_image(16, "ann@x.org", "bob@x.org", "A", "1") + message_image(17, "a", "b", "B", "2");
};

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
  };
  for (const auto& c : cases) {
    files::put_file("sann@x.org", inbox);
    disk().fail_next(c.op, c.fault);
    type("16\nk");
    mail::delete_by_id("sann@x.org");
    EXPECT_EQ(files::file_bytes("sann@x.org"), inbox) << c.name;
    EXPECT_FALSE(files::file_exists("Tempzj")) << c.name;
    EXPECT_TRUE(saw("Message Not Deleted")) << c.name;
    EXPECT_FALSE(saw("Message Deleted ..")) << c.name;
  }
}

TEST_F(FailurePaths, AFailedRemovalKeepsTheAccountAndBothMailboxes) {
  const std::string accounts = account_image("Ann", "Lee", "ann@x.org", "pw");
  files::put_file("zjmail.txt", accounts);
  files::put_file("sann@x.org", inbox);
  files::put_file("ann@x.org", inbox);
  sign_in_as("ann@x.org");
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
  sign_in_as("ann@x.org");
  app::g.m.setmsgid(16);
  std::snprintf(app::g.iid, sizeof app::g.iid, "sbob@x.org");
  disk().fail_next(Operation::kWrite, Fault::kNoSpace);
  type("k");
  screen::initgraph();
  mail::write_msg();
  EXPECT_TRUE(saw("Message Could Not Be Sent."));
  EXPECT_FALSE(saw("Message will Successful Sent."));
  EXPECT_EQ(files::file_bytes("sbob@x.org"), "");
  EXPECT_FALSE(files::file_exists("ann@x.org"));
  EXPECT_STREQ(app::g.iid, "s");
}

TEST_F(FailurePaths, ASentCopyThatFailsIsSaidAfterTheMessageWasSent) {
  sign_in_as("ann@x.org");
  std::snprintf(app::g.iid, sizeof app::g.iid, "sbob@x.org");
  disk().fail_next(Operation::kOpenAppend, Fault::kIoError, 1);  // the second append: sent copy
  type("k");
  screen::initgraph();
  mail::write_msg();
  EXPECT_TRUE(saw("Message will Successful Sent."));
  EXPECT_TRUE(saw("No Copy Kept In Sent Mail."));
  EXPECT_EQ(files::file_bytes("sbob@x.org").size(), 389u);
}

TEST_F(FailurePaths, ARegistrationWhoseRecordFailsDeliversNoWelcomeMessage) {
  disk().fail_next(Operation::kWrite, Fault::kShortWrite);
  type("Ann\rLee\rRome\rann@x.org\npw\rk");
  accounts::write_newuser();
  EXPECT_TRUE(saw("Registration Failed: Account Not Saved."));
  EXPECT_EQ(files::file_bytes("zjmail.txt"), "");
  EXPECT_FALSE(files::file_exists("sann@x.org"));
}

}  // namespace
