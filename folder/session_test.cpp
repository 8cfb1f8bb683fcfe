// The folder service's session: it answers only for the account signed in with it.

#include "folder/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "files/fixed_text.h"
#include "rules/account_file.h"
#include "rules/mailbox.h"
#include "rules/removal.h"
#include "rules/welcome.h"
#include "testing/golden_session.h"
#include "testing/scratch_dir.h"

namespace folder {
namespace {

using rules::Account;
using rules::Message;
using rules::SignIn;
using testing_support::golden_clock;

Account account(const char* email, const char* pass) {
  Account a;
  files::set_text(a.fname, "Ann");
  files::set_text(a.lname, "Lee");
  files::set_text(a.email, email);
  files::set_text(a.pass, pass);
  return a;
}

// The default sender and the date differ from what the service stamps on a delivery, so a test can
// tell a rewritten field from one passed through. Tests also rely on equal arguments giving equal
// images: a digest taken from one call matches a record written from another. The id 16 is the one
// the delete calls name.
Message message(const char* subject, const char* from = "forged@x.org") {
  Message m;
  m.setmsgid(16);
  files::set_text(m.toid, "bob@x.org");
  files::set_text(m.frmid, from);
  files::set_text(m.sub, subject);
  files::set_text(m.body, "hello");
  files::set_text(m.mdate, "Mon Jan 01 00:00:00 19");
  return m;
}

// Reads the file through the rules, not through a session, so a test can look into a mailbox
// whoever is signed in.
std::vector<Message> mailbox(const std::string& name) {
  std::vector<Message> found;
  rules::scan_messages(name, [&](const Message& m) {
    found.push_back(m);
    return files::ScanStep::kContinue;
  });
  return found;
}

// Every sign-in waits, as after failures in the service; the test counts the waits.
class CountedWaits : public NoLimits {
 public:
  SignInPlan before_sign_in(std::string_view) override {
    return {Status::success(), std::chrono::milliseconds(2000)};
  }
  // Counts instead of sleeping, so the two seconds asked for above cost the test no time.
  void pause(std::chrono::milliseconds) override { ++pauses; }
  int pauses = 0;
};

class SessionTest : public testing::Test {
 protected:
  // The members are built before this body runs, so the accounts are written with dir_ already in
  // place.
  SessionTest() {
    EXPECT_TRUE(rules::append_account(account("ann@x.org", "pw")).ok());
    EXPECT_TRUE(rules::append_account(account("bob@x.org", "secret")).ok());
  }

  SignIn sign_in(const char* id, const char* pass) {
    return session_.sign_in(id, pass, into_, [this] { ++told_; });
  }

  files::ScratchDir dir_;
  std::tm now_ = golden_clock();
  base::ClockOverride clock_{[this] { return now_; }};
  CountedWaits waits_;
  int told_ = 0;
  // The limit is four message images, 4 * 389 = 1556 bytes, which the full mailbox test fills
  // exactly. waits_ is declared above, so it is built before the session and outlives it.
  Session session_{{"wizard", 4 * Message::kImageSize, {}}, waits_};
  Account into_;
};

TEST_F(SessionTest, EverySignInPausesAndOnlyTheRightPasswordsSignIn) {
  // A user's password matches in either case (PW for pw), the administrator's only as written
  // (WIZARD is refused). Ann with Bob's password shows that a password has to belong to the id
  // given.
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
    ++attempts;
    EXPECT_EQ(waits_.pauses, attempts) << c.id << " / " << c.pass;
    EXPECT_EQ(told_, attempts) << "the client is told of the wait";
  }
  // The last row was refused, so signing in once more gives into_ a known owner.
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  EXPECT_STREQ(into_.reteid(), "ann@x.org");
}

TEST_F(SessionTest, AnEmptyAdministratorPasswordSignsNobodyIn) {
  NoLimits none;
  Session open_door{{"", kDefaultMailboxLimit, {}}, none};
  EXPECT_EQ(open_door.sign_in("admin", "", into_, {}), SignIn::kRefused);
}

TEST_F(SessionTest, ALookedUpRecipientIsItsAddressAlone) {
  // Filled beforehand, so a lookup that left the old name or password standing would fail the
  // checks below.
  Account found = account("x", "y");
  ASSERT_TRUE(session_.find_account(found, "BOB@x.org"));
  EXPECT_EQ(std::string(found.email), "bob@x.org");
  EXPECT_EQ(std::string(found.pass), "");
  EXPECT_EQ(std::string(found.fname), "");
  EXPECT_FALSE(session_.find_account(found, "carl@x.org"));
}

TEST_F(SessionTest, MailGoesOutUnderTheOwnersNameAndTheServicesDate) {
  EXPECT_FALSE(session_.deliver("bob@x.org", "sbob@x.org", message("early")).ok())
      << "nobody signed in";
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  EXPECT_FALSE(session_.keep_sent_copy(message("nothing delivered")).ok());
  ASSERT_TRUE(session_.deliver("bob@x.org", "sbob@x.org", message("hi")).ok());
  // The argument's text does not matter: what is filed is the message last delivered, as the image
  // comparison at the end confirms. That copy is then used up, so the next call fails even with
  // the delivered subject.
  ASSERT_TRUE(session_.keep_sent_copy(message("another text")).ok());
  EXPECT_FALSE(session_.keep_sent_copy(message("hi")).ok()) << "one copy only";
  const auto inbox = mailbox("sbob@x.org"), sent = mailbox("ann@x.org");
  ASSERT_EQ(inbox.size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(inbox[0].frmid), "ann@x.org");
  EXPECT_EQ(inbox[0].date_text(), "Tue Mar 05 09:05:07 20");
  EXPECT_EQ(inbox[0].image(), sent[0].image()) << "the sent copy is what was delivered";
}

TEST_F(SessionTest, NoOneElsesMailboxIsReachable) {
  ASSERT_TRUE(rules::append_message("sbob@x.org", message("bob's")).ok());
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  EXPECT_FALSE(session_.deliver("carl@x.org", "scarl@x.org", message("to no one")).ok());
  EXPECT_FALSE(session_.deliver("bob@x.org", "zjmail.txt", message("into the accounts")).ok());
  EXPECT_FALSE(session_.deliver("bob@x.org", "sann@x.org", message("to another inbox")).ok());
  Message renamed = message("named for another");
  files::set_text(renamed.toid, "ann@x.org");
  EXPECT_FALSE(session_.deliver("bob@x.org", "sbob@x.org", renamed).ok())
      << "the recipient the message names is the one it goes to";
  // The digest of Bob's actual record, so the refused deletes below cannot be put down to a digest
  // that matches nothing.
  const Message::Digest bobs[] = {Message::digest_of(mailbox("sbob@x.org").at(0).image())};
  for (const char* theirs : {"sbob@x.org", "bob@x.org", "zjmail.txt", ""}) {
    EXPECT_FALSE(session_.scan_messages(theirs, [](const Message&) { return ScanStep::kContinue; }))
        << theirs;
    EXPECT_FALSE(session_.delete_messages("bob@x.org", theirs, 16, bobs).ok()) << theirs;
  }
  EXPECT_EQ(mailbox("sbob@x.org").size(), 1u);
  // The counterpart to the refusals above: the same session does read Ann's own inbox, so it is
  // not simply refusing everything.
  ASSERT_TRUE(rules::append_message("sann@x.org", message("ann's")).ok());
  int own = 0;
  EXPECT_TRUE(session_.scan_messages("sann@x.org", [&](const Message&) {
    ++own;
    return ScanStep::kContinue;
  }));
  EXPECT_EQ(own, 1);
  EXPECT_FALSE(session_.remove_account("bob@x.org").account.ok());
  Account seen;
  EXPECT_FALSE(session_.scan_accounts(seen, [](const Account&) { return ScanStep::kContinue; }));
  // Her inbox was readable a moment ago, so the refusal that follows comes from the sign-out
  // alone.
  session_.sign_out();
  EXPECT_FALSE(
      session_.scan_messages("sann@x.org", [](const Message&) { return ScanStep::kContinue; }));
}

TEST_F(SessionTest, RemovalRemovesTheOwnerAloneAndSignsOut) {
  ASSERT_TRUE(rules::append_message("sann@x.org", message("ann's")).ok());
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  const rules::Removal removal = session_.remove_account("ann@x.org");
  ASSERT_TRUE(removal.account.ok());
  EXPECT_TRUE(removal.mailboxes.ok());
  EXPECT_FALSE(files::file_exists("sann@x.org"));
  Account found;
  EXPECT_FALSE(rules::find_account(found, "ann@x.org"));
  EXPECT_TRUE(rules::find_account(found, "bob@x.org"));
  EXPECT_FALSE(session_.remove_account("ann@x.org").account.ok()) << "signed out";
}

// Another program removes the account while its owner is still signed in here: a delete from
// either mailbox then creates neither again, and says why; the administrator, who has no
// account, still deletes from his sent file.
TEST_F(SessionTest, ADeleteChangesNothingOnceTheAccountIsGone) {
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  // Taken from a message that is in no file yet. It later picks out the "old" record in the
  // administrator's sent file, because message() builds the same image again.
  const Message::Digest listed[] = {Message::digest_of(message("old").image())};
  // Goes past session_, which therefore still holds Ann as signed in.
  ASSERT_TRUE(rules::remove_account("ann@x.org").account.ok());
  // The loop variable hides the mailbox() helper, which can be called by that name again only
  // after the loop.
  for (const char* mailbox : {"sann@x.org", "ann@x.org"}) {
    const Status deleted = session_.delete_messages({}, mailbox, 16, listed);
    EXPECT_TRUE(deleted.is_not_found()) << mailbox << ": " << deleted.message();
    EXPECT_FALSE(files::file_exists(mailbox)) << mailbox;
  }
  ASSERT_TRUE(rules::append_message("admin", message("old")).ok());
  // Both records carry id 16, so only the digest decides that "old" goes and "new" stays.
  ASSERT_TRUE(rules::append_message("admin", message("new")).ok());
  ASSERT_EQ(sign_in("admin", "wizard"), SignIn::kAdministrator);
  ASSERT_TRUE(session_.delete_messages({}, "admin", 16, listed).ok());
  ASSERT_EQ(mailbox("admin").size(), 1u);
  EXPECT_STREQ(mailbox("admin")[0].sub, "new");
}

TEST_F(SessionTest, TheAdministratorListsUsersWithoutPasswords) {
  ASSERT_EQ(sign_in("admin", "wizard"), SignIn::kAdministrator);
  std::vector<std::string> rows;
  Account into;
  ASSERT_TRUE(session_.scan_accounts(into, [&](const Account& a) {
    // A password would follow the slash, so a row that ends in the slash shows the field came back
    // blank, though the file was given pw and secret.
    rows.push_back(std::string(a.email) + "/" + a.pass);
    return ScanStep::kContinue;
  }));
  EXPECT_EQ(rows, (std::vector<std::string>{"ann@x.org/", "bob@x.org/"}));
  EXPECT_FALSE(session_.remove_account("admin").account.ok());
}

TEST_F(SessionTest, ANewAccountGetsTheServicesWelcomeGreetingItsName) {
  Account carl = account("carl@x.org", "pw");
  files::set_text(carl.fname, "Carl");
  ASSERT_TRUE(session_.register_account(carl, {}).account.ok());
  EXPECT_FALSE(session_.register_account(account("CARL@x.org", "pw"), {}).account.ok()) << "taken";
  const auto inbox = mailbox("scarl@x.org");
  ASSERT_EQ(inbox.size(), 1u);
  // Whole images can be compared because the fixture's clock fixes the date of the welcome.
  const Message expected = rules::welcome_message("Carl Lee", golden_clock());
  EXPECT_EQ(inbox[0].image(), expected.image());
  EXPECT_EQ(session_.address_standing("carl@x.org"), rules::AddressStanding::kRegistered);
  EXPECT_EQ(session_.address_standing("dora@x.org"), rules::AddressStanding::kFree);
}

TEST_F(SessionTest, AFullMailboxTakesNoMoreAndSaysWhy) {
  ASSERT_EQ(sign_in("ann@x.org", "pw"), SignIn::kUser);
  for (int n = 0; n < 4; ++n)
    ASSERT_TRUE(session_.deliver("bob@x.org", "sbob@x.org", message("fits")).ok());
  const Status full = session_.deliver("bob@x.org", "sbob@x.org", message("one too many"));
  EXPECT_FALSE(full.ok());
  EXPECT_NE(full.message().find("full"), std::string::npos) << full.message();
  EXPECT_NE(full.message().find(std::to_string(4 * Message::kImageSize)), std::string::npos);
  EXPECT_EQ(mailbox("sbob@x.org").size(), 4u);
  // Four deliveries went through without a copy being kept, yet the failed fifth leaves none to
  // file: only the latest attempt counts.
  EXPECT_FALSE(session_.keep_sent_copy(message("x")).ok()) << "nothing delivered";
}

TEST_F(SessionTest, AnAddressThatNamesNoFileIsNotRegistered) {
  for (const char* address : {"..", "a/b.c@d", "."}) {
    EXPECT_FALSE(session_.register_account(account(address, "pw"), {}).account.ok()) << address;
  }
}

}  // namespace
}  // namespace folder
