// The rules of the shared folder's helper: it answers only for the account signed in with it.

#include "app/folder/shared_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "files/fixed_text.h"
#include "mail/clock.h"
#include "mail/mailbox.h"
#include "testing/scratch_dir.h"

namespace app {
namespace {

using accounts::SignIn;
using accounts::signiu;
using mail::msg;

signiu account(const char* email, const char* pass) {
  signiu a;
  files::set_text(a.fname, "Ann");
  files::set_text(a.lname, "Lee");
  files::set_text(a.email, email);
  files::set_text(a.pass, pass);
  return a;
}

// Neither the default sender nor the January date is what a delivery should store, so either one
// turning up in a mailbox means the session did not stamp the message.
msg message(const char* subject, const char* from = "forged@x.org") {
  msg m;
  m.setmsgid(16);
  files::set_text(m.toid, "bob@x.org");
  files::set_text(m.frmid, from);
  files::set_text(m.sub, subject);
  files::set_text(m.body, "hello");
  files::set_text(m.mdate, "Mon Jan 01 00:00:00 19");
  return m;
}

// Reads past the session, straight through mail::scan_messages, so a test can look into Bob's
// mailbox while Ann is signed in. The list may be empty, so callers assert its size before they
// index it.
std::vector<msg> mailbox(const std::string& name) {
  std::vector<msg> found;
  mail::scan_messages(name, [&](const msg& m) {
    found.push_back(m);
    return files::ScanStep::kContinue;
  });
  return found;
}

// tm_mon counts from 0 and tm_year from 1900, so 2 and 114 mean March 2014, and tm_wday 2 is
// Tuesday. A message shows this as "Tue Mar 04 09:05:07 20", its year cut after two digits.
std::tm tuesday_morning() {
  std::tm t{};
  t.tm_sec = 7;
  t.tm_min = 5;
  t.tm_hour = 9;
  t.tm_mday = 4;
  t.tm_mon = 2;
  t.tm_year = 114;
  t.tm_wday = 2;
  return t;
}

class SharedSessionTest : public testing::Test {
 protected:
  // The members are complete before this body runs, so dir_ is in place when the two accounts are
  // written.
  SharedSessionTest() {
    EXPECT_TRUE(accounts::append_account(account("ann@x.org", "pw")).ok());
    EXPECT_TRUE(accounts::append_account(account("bob@x.org", "secret")).ok());
  }

  SignIn sign_in(const char* id, const char* pass) { return session_.sign_in(id, pass, into_); }

  files::ScratchDir dir_;
  int pauses_ = 0;
  std::tm now_ = tuesday_morning();
  mail::ClockOverride clock_{[this] { return now_; }};
  // The limit is room for four messages, few enough to fill in a test. The pause only counts its
  // calls, so these sign-ins do not wait out kSignInPause.
  SharedSession session_{{"wizard", 4 * msg::kImageSize, [this] { ++pauses_; }}};
  signiu into_;
};

TEST_F(SharedSessionTest, EverySignInPausesAndOnlyTheRightPasswordsSignIn) {
  // A user's id and password match in either case, but the administrator's password must match
  // exactly: PW opens Ann's account while WIZARD is refused. The password "secret" is a real one,
  // Bob's, and must not open Ann's account.
  const struct {
    const char* id;
    const char* pass;
    SignIn expected;
  } cases[] = {
      {"ann@x.org", "pw", SignIn::kUser},        {"ANN@X.ORG", "PW", SignIn::kUser},
      {"ann@x.org", "secret", SignIn::kRefused}, {"admin", "wizard", SignIn::kAdministrator},
      {"admin", "WIZARD", SignIn::kRefused},     {"admin", "morel", SignIn::kRefused},
      {"nobody@x.org", "pw", SignIn::kRefused},
  };
  int attempts = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(sign_in(c.id, c.pass), c.expected) << c.id << " / " << c.pass;
    // The count must rise by exactly one for each attempt, refused or not.
    EXPECT_EQ(pauses_, ++attempts) << c.id << " / " << c.pass;
  }
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  EXPECT_STREQ(into_.reteid(), "ann@x.org");
}

TEST_F(SharedSessionTest, AnEmptyAdministratorPasswordSignsNobodyIn) {
  // The pause here is an empty std::function, which throws std::bad_function_call when called, so
  // this sign-in has to get by without calling it.
  SharedSession open_door{{"", kDefaultMailboxLimit, {}}};
  EXPECT_EQ(open_door.sign_in("admin", "", into_), SignIn::kRefused);
}

TEST_F(SharedSessionTest, ALookedUpRecipientIsItsAddressAlone) {
  // The record starts out filled, so the empty password and name below show that the lookup
  // cleared them and did not merely leave them alone.
  signiu found = account("x", "y");
  ASSERT_TRUE(session_.find_account(found, "BOB@x.org"));
  EXPECT_EQ(std::string(found.email), "bob@x.org");
  EXPECT_EQ(std::string(found.pass), "");
  EXPECT_EQ(std::string(found.fname), "");
  EXPECT_FALSE(session_.find_account(found, "carl@x.org"));
}

TEST_F(SharedSessionTest, MailGoesOutUnderTheOwnersNameAndTheHelpersDate) {
  EXPECT_FALSE(session_.deliver("bob@x.org", "sbob@x.org", message("early")).ok())
      << "nobody signed in";
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  EXPECT_FALSE(session_.keep_sent_copy(message("nothing delivered")).ok());
  ASSERT_TRUE(session_.deliver("bob@x.org", "sbob@x.org", message("hi")).ok());
  // The text passed here differs from the delivered one and is still accepted; the image
  // comparison at the end shows that the delivered message is what gets stored.
  ASSERT_TRUE(session_.keep_sent_copy(message("another text")).ok());
  EXPECT_FALSE(session_.keep_sent_copy(message("hi")).ok()) << "one copy only";
  const auto inbox = mailbox("sbob@x.org"), sent = mailbox("ann@x.org");
  ASSERT_EQ(inbox.size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(inbox[0].frmid), "ann@x.org");
  EXPECT_EQ(inbox[0].date_text(), "Tue Mar 04 09:05:07 20");
  EXPECT_EQ(inbox[0].image(), sent[0].image()) << "the sent copy is what was delivered";
}

TEST_F(SharedSessionTest, NoOneElsesMailboxIsReachable) {
  ASSERT_TRUE(mail::append_message("sbob@x.org", message("bob's")).ok());
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  EXPECT_FALSE(session_.deliver("carl@x.org", "scarl@x.org", message("to no one")).ok());
  // The recipient is registered this time, but the inbox is not his: the two arguments have to
  // belong together, or checking the recipient would say nothing about the file written.
  EXPECT_FALSE(session_.deliver("bob@x.org", "zjmail.txt", message("into the accounts")).ok());
  EXPECT_FALSE(session_.deliver("bob@x.org", "sann@x.org", message("to another inbox")).ok());
  for (const char* theirs : {"sbob@x.org", "bob@x.org", "zjmail.txt", ""}) {
    EXPECT_FALSE(session_.scan_messages(theirs, [](const msg&) { return ScanStep::kContinue; }))
        << theirs;
    // 16 is the id that message() gives, so Bob's inbox does hold a match and a refusal cannot be
    // mistaken for finding nothing.
    EXPECT_FALSE(session_.delete_messages(theirs, 16, 10).ok()) << theirs;
  }
  EXPECT_EQ(mailbox("sbob@x.org").size(), 1u);
  ASSERT_TRUE(mail::append_message("sann@x.org", message("ann's")).ok());
  int own = 0;
  EXPECT_TRUE(session_.scan_messages("sann@x.org", [&](const msg&) {
    ++own;
    return ScanStep::kContinue;
  }));
  EXPECT_EQ(own, 1);
  EXPECT_FALSE(session_.remove_account("bob@x.org").account.ok());
  signiu seen;
  EXPECT_FALSE(session_.scan_accounts(seen, [](const signiu&) { return ScanStep::kContinue; }));
  session_.sign_out();
  EXPECT_FALSE(
      session_.scan_messages("sann@x.org", [](const msg&) { return ScanStep::kContinue; }));
}

TEST_F(SharedSessionTest, RemovalRemovesTheOwnerAloneAndSignsOut) {
  ASSERT_TRUE(mail::append_message("sann@x.org", message("ann's")).ok());
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  const accounts::Removal removal = session_.remove_account("ann@x.org");
  ASSERT_TRUE(removal.account.ok());
  EXPECT_TRUE(removal.mailboxes.ok());
  EXPECT_FALSE(files::file_exists("sann@x.org"));
  signiu found;
  EXPECT_FALSE(accounts::find_account(found, "ann@x.org"));
  EXPECT_TRUE(accounts::find_account(found, "bob@x.org"));
  EXPECT_FALSE(session_.remove_account("ann@x.org").account.ok()) << "signed out";
}

TEST_F(SharedSessionTest, TheAdministratorListsUsersWithoutPasswords) {
  ASSERT_EQ(sign_in("admin", "wizard"), SignIn::kAdministrator);
  std::vector<std::string> rows;
  signiu into;
  ASSERT_TRUE(session_.scan_accounts(into, [&](const signiu& a) {
    rows.push_back(std::string(a.email) + "/" + a.pass);
    return ScanStep::kContinue;
  }));
  EXPECT_EQ(rows, (std::vector<std::string>{"ann@x.org/", "bob@x.org/"}));
  EXPECT_FALSE(session_.remove_account("admin").account.ok());
}

TEST_F(SharedSessionTest, ANewAccountGetsTheHelpersWelcomeGreetingItsName) {
  signiu carl = account("carl@x.org", "pw");
  files::set_text(carl.fname, "Carl");
  ASSERT_TRUE(session_.register_account(carl).ok());
  EXPECT_FALSE(session_.register_account(account("CARL@x.org", "pw")).ok()) << "taken";
  const auto inbox = mailbox("scarl@x.org");
  // One message only: the refused second registration must not send another welcome.
  ASSERT_EQ(inbox.size(), 1u);
  msg expected;
  expected.setdefaultmsg("Carl Lee");
  EXPECT_EQ(inbox[0].image(), expected.image());
  EXPECT_EQ(session_.address_standing("carl@x.org"), accounts::AddressStanding::kRegistered);
  EXPECT_EQ(session_.address_standing("dora@x.org"), accounts::AddressStanding::kFree);
}

TEST_F(SharedSessionTest, AFullMailboxTakesNoMoreAndSaysWhy) {
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  // Four messages of kImageSize fill the limit of 4 * kImageSize exactly and are taken; a fifth
  // would pass it and is refused.
  for (int n = 0; n < 4; ++n)
    ASSERT_TRUE(session_.deliver("bob@x.org", "sbob@x.org", message("fits")).ok());
  const Status full = session_.deliver("bob@x.org", "sbob@x.org", message("one too many"));
  EXPECT_FALSE(full.ok());
  EXPECT_NE(full.message().find("full"), std::string::npos) << full.message();
  EXPECT_NE(full.message().find(std::to_string(4 * msg::kImageSize)), std::string::npos);
  EXPECT_EQ(mailbox("sbob@x.org").size(), 4u);
  // None of the four deliveries was followed by its sent copy, so the refused fifth must also have
  // dropped the message kept from the fourth.
  EXPECT_FALSE(session_.keep_sent_copy(message("x")).ok()) << "nothing delivered";
}

TEST_F(SharedSessionTest, AnAddressThatNamesNoFileIsNotRegistered) {
  // An address also names a mailbox file: ".." and "." are folders, and the slash in "a/b.c@d"
  // would lead into another folder.
  for (const char* address : {"..", "a/b.c@d", "."}) {
    EXPECT_FALSE(session_.register_account(account(address, "pw")).ok()) << address;
  }
}

}  // namespace
}  // namespace app
