// The folder service against a client that controls its own process and sends whatever it
// likes: requests made by hand on the wire, never by the screens' code. Nothing a client
// asserts is taken on trust, and no client, stopped, slow or flooding, holds up another.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/fixed_text.h"
#include "rules/account.h"
#include "rules/message.h"
#include "testing/key_script.h"
#include "testing/record_bytes.h"
#include "tests/shared_folder/service_fixture.h"

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using folder::wire::Kind;
using folder::wire::Reader;
using folder::wire::Writer;
using rules::Account;
using rules::Message;

// Builds a registration that should be acceptable apart from what a test spoils. The default
// password "pw" is the one the later sign-ins use, so changing it here breaks them.
Account account(const std::string& address, const std::string& password = "pw") {
  Account a;
  files::set_text(a.fname, "Eve");
  files::set_text(a.lname, "Lee");
  files::set_text(a.city, "Paris");
  files::set_text(a.email, address);
  files::set_text(a.pass, password);
  return a;
}

// The sender "admin" and the fixed date are false on purpose. The delivery test passes only if the
// service replaces both, so they must stay different from any real sender and from the current
// date.
Message message(const std::string& to, const std::string& subject) {
  Message m;
  m.setmsgid(16);
  files::set_text(m.toid, to);
  files::set_text(m.frmid, "admin");
  files::set_text(m.sub, subject);
  files::set_text(m.body, "hello");
  files::set_text(m.mdate, "Mon Jan 01 00:00:00 19");
  return m;
}

// The statuses of a kRegistered answer: the account's and the welcome's.
base::Status register_on(WireClient& c, const Account& a) {
  // The answer carries two statuses, and both are read in order so that whole() can judge the
  // complete frame. Only the first, the account's, is returned.
  const auto bytes = c.ask(Writer(Kind::kRegister).image(a.image()));
  Reader reader(bytes);
  base::Status account = reader.status();
  (void)reader.status();
  // The fields are read before this check, but nothing read is returned unless the frame arrived,
  // has the right kind and is whole. A closed connection therefore shows as a failed status, not
  // as a success.
  if (bytes.empty() || reader.kind() != Kind::kRegistered || !reader.whole())
    return base::Status::error("no answer");
  return account;
}

// The verdict's code of a kSignedIn answer, or -1 for none; the limits' refusal in *refusal.
int sign_in_on(WireClient& c, const std::string& id, const std::string& password,
               base::Status* refusal = nullptr) {
  auto bytes = c.ask(Writer(Kind::kSignIn).text(id).text(password));
  // A sign-in that must wait its turn gets a kWaiting frame first, with the verdict in the next
  // frame. One such frame is skipped; a second one would end as -1 below.
  if (!bytes.empty() && Reader(bytes).kind() == Kind::kWaiting) bytes = c.answer();
  Reader reader(bytes);
  const int code = reader.u8();
  (void)reader.image(Account::kImageSize);
  base::Status refused = reader.status();
  if (bytes.empty() || reader.kind() != Kind::kSignedIn || !reader.whole()) return -1;
  // Written only for a well-formed answer, so after -1 the caller's status is whatever it was
  // before the call.
  if (refusal != nullptr) *refusal = refused;
  return code;
}

// The verdict code for a signed-in user, compared with what sign_in_on returns.
constexpr int kUser = 1;

// Reads a mailbox file straight from disk, past the service, as a run of fixed-size records. A
// missing file gives an empty list, and a partial record at the end is left out by the loop's
// bound.
std::vector<Message> mailbox(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<Message> found;
  for (std::size_t at = 0; at + Message::kImageSize <= bytes.size(); at += Message::kImageSize)
    found.push_back(Message::from_image(std::span<const std::uint8_t, Message::kImageSize>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, Message::kImageSize)));
  return found;
}

class ServiceAttacks : public ServiceFixture {
 protected:
  // Uses EXPECT rather than ASSERT because an ASSERT can return only from a void function. After a
  // failed hello the client is still returned, and the test's next request fails in its turn.
  WireClient greeted_as(uid_t uid) {
    WireClient c = connect_as(uid);
    EXPECT_TRUE(c.greet());
    return c;
  }
};

// One real account, one mailbox without an account and one unrelated file are set up first, so
// that a refusal can come from a clash with something in the folder as well as from the shape of
// the address.
TEST_F(ServiceAttacks, NoAddressTheFormWouldRefuseOrThatClaimsAFileIsRegistered) {
  WireClient eve = greeted_as(ann().uid);
  ASSERT_TRUE(register_on(eve, account("ann@x.org")).ok());
  {
    std::ofstream orphan(folder() / "sgone@x.org");  // a mailbox whose account is gone
  }
  { std::ofstream file(folder() / "notes.2024.txt"); }
  for (const char* address :
       {"admin", "sadmin", "ADMIN", "Administrator", "eve@x.org ", "eve@x.org\t", "eve@x.org\n",
        "eve x@y.z", "evexorg", "eve@xorg", "notes.2024.txt", "zjmail.txt", "sann@x.org",
        "SANN@X.ORG", "gone@x.org", "ANN@x.org", "a/b@x.org"}) {
    EXPECT_FALSE(register_on(eve, account(address)).ok()) << '"' << address << '"';
  }
  // The address is valid here, so the line break in the first name is the one reason left to
  // refuse it.
  Account names = account("eve@x.org");
  files::set_text(names.fname, "Eve\nann@x.org");  // a fake row in the user list
  EXPECT_FALSE(register_on(eve, names).ok());
  std::ifstream accounts(folder() / "zjmail.txt", std::ios::binary);
  const std::string file(std::istreambuf_iterator<char>(accounts), {});
  // The accounts file is a run of fixed-size images, so a size of exactly one image proves that
  // none of the refused requests left a record behind, whatever status it returned.
  EXPECT_EQ(file.size(), Account::kImageSize) << "only ann's record is in";
  for (const char* name : {"admin", "sadmin", "Administrator"})
    EXPECT_FALSE(fs::exists(folder() / name)) << name;
}

// Bob is registered over ann's connection too, since registering needs no sign-in. Four deliveries
// follow, and only the second is to be accepted.
TEST_F(ServiceAttacks, MailGoesOutUnderTheSignedInNameWithTheServicesDateAndOneLineSubject) {
  WireClient ann_ = greeted_as(ann().uid);
  ASSERT_TRUE(register_on(ann_, account("ann@x.org")).ok());
  ASSERT_TRUE(register_on(ann_, account("bob@x.org", "secret")).ok());
  ASSERT_EQ(sign_in_on(ann_, "ann@x.org", "pw"), kUser);
  // Recipient and inbox match here, so the line break in the subject is what must be refused.
  EXPECT_FALSE(ann_.ask_status(Writer(Kind::kDeliver)
                                   .text("bob@x.org")
                                   .text("sbob@x.org")
                                   .image(message("bob@x.org", "two\nlines").image()))
                   .ok());
  // This request is accepted although its sender and date are false; the checks at the end look at
  // what was stored in their place.
  ASSERT_TRUE(ann_.ask_status(Writer(Kind::kDeliver)
                                  .text("bob@x.org")
                                  .text("sbob@x.org")
                                  .image(message("bob@x.org", "forged").image()))
                  .ok());
  // Mail for another's inbox under a recipient's name, and mail to the administrator's files.
  EXPECT_FALSE(ann_.ask_status(Writer(Kind::kDeliver)
                                   .text("bob@x.org")
                                   .text("sann@x.org")
                                   .image(message("bob@x.org", "x").image()))
                   .ok());
  EXPECT_FALSE(ann_.ask_status(Writer(Kind::kDeliver)
                                   .text("admin")
                                   .text("sadmin")
                                   .image(message("admin", "x").image()))
                   .ok());
  // Read after the last attempt, so the count also shows that the three refused deliveries added
  // nothing. Index 0 is the welcome from bob's registration and index 1 is the accepted message.
  const auto inbox = mailbox(folder() / "sbob@x.org");
  ASSERT_EQ(inbox.size(), 2u) << "the welcome and one message";
  EXPECT_STREQ(inbox[1].frmid, "ann@x.org");
  EXPECT_STREQ(inbox[1].sub, "forged");
  EXPECT_NE(inbox[1].date_text(), "Mon Jan 01 00:00:00 19");
  EXPECT_FALSE(fs::exists(folder() / "sadmin"));
}

TEST_F(ServiceAttacks, NoRequestReachesAnotherAccountsMail) {
  WireClient ann_ = greeted_as(ann().uid);
  ASSERT_TRUE(register_on(ann_, account("ann@x.org")).ok());
  ASSERT_TRUE(register_on(ann_, account("bob@x.org", "secret")).ok());
  // Kept as the baseline for the end of the test: an unchanged size shows that the refused deletes
  // took no record out.
  const auto bobs_before = fs::file_size(folder() / "sbob@x.org");
  // A delete that names bob's welcome exactly, as bob's own listing would.
  const Message welcome = mailbox(folder() / "sbob@x.org").at(0);
  // Builds a delete with the welcome's real id and digest and a count of one. Because the details
  // match, a refusal has to come from whose inbox it is and not from a message that was not found.
  const auto delete_welcome = [&](const char* inbox) {
    return Writer(Kind::kDeleteMessages)
        .text(inbox)
        .i32(welcome.retimsgid())
        .u32(1)
        .i64(static_cast<std::int64_t>(Message::digest_of(welcome.image())));
  };
  // Not signed in: nothing of anyone's.
  EXPECT_FALSE(ann_.ask_status(delete_welcome("sbob@x.org")).ok());
  ASSERT_EQ(sign_in_on(ann_, "ann@x.org", "pw"), kUser);
  EXPECT_FALSE(ann_.ask_status(delete_welcome("sbob@x.org")).ok());
  // The same inbox in another case, so that a comparison of names that ignores case in one place
  // and not in another gives no way in.
  EXPECT_FALSE(ann_.ask_status(delete_welcome("SBOB@x.org")).ok());
  // A refused scan still gets an answer: kEnd as the very first frame, with 0 in its first byte. A
  // row before it would make the kind check fail.
  const auto scan = ann_.ask(Writer(Kind::kScanMessages).text("sbob@x.org"));
  Reader end(scan);
  EXPECT_EQ(end.kind(), Kind::kEnd);
  EXPECT_EQ(end.u8(), 0) << "bob's inbox is not opened for ann";
  const auto read = ann_.ask(Writer(Kind::kReadMailbox).text("sbob@x.org"));
  Reader opening(read);
  EXPECT_EQ(opening.kind(), Kind::kMailboxIs);
  EXPECT_FALSE(opening.status().ok()) << "bob's inbox is not read out for ann";
  const auto removed = ann_.ask(Writer(Kind::kRemoveAccount).text("bob@x.org"));
  Reader removal(removed);
  EXPECT_FALSE(removal.status().ok());
  const auto checked = ann_.ask(Writer(Kind::kCheck).u8(1));
  Reader check(checked);
  EXPECT_EQ(check.kind(), Kind::kChecked);
  EXPECT_EQ(check.u8(), 2) << "only the administrator checks or repairs the folder";
  // The first frame is already the end, so not a single account row was sent to ann.
  const auto users = ann_.ask(Writer(Kind::kScanAccounts));
  Reader listed(users);
  EXPECT_EQ(listed.kind(), Kind::kEnd) << "only the administrator lists the users";
  EXPECT_EQ(fs::file_size(folder() / "sbob@x.org"), bobs_before);
  EXPECT_TRUE(fs::exists(folder() / "bob@x.org") || fs::exists(folder() / "sbob@x.org"));
}

// Registrations are counted for the login that connects, not for the mail account: eve's
// connection runs under ann's uid and uses up that login's allowance, while bob's uid still has
// its own.
TEST_F(ServiceAttacks, RegistrationsAndDeliveriesPastALoginsLimitsAreRefusedAndOthersGoOn) {
  // This replaces the whole file, so the short sign-in waits from SetUp are gone too. The restart
  // puts the new limits in force.
  write_config("registrations = 3\nsent_bytes = 2KiB\n");
  ASSERT_TRUE(start_service()) << service_errors();
  WireClient eve = greeted_as(ann().uid);
  // Registers e0, e1 and e2, which uses up the three allowed; e3 below is the first over the
  // limit.
  for (int n = 0; n < 3; ++n)
    ASSERT_TRUE(register_on(eve, account("e" + std::to_string(n) + "@x.org")).ok()) << n;
  const base::Status fourth = register_on(eve, account("e3@x.org"));
  EXPECT_FALSE(fourth.ok());
  // The text is checked as well, so that a refusal for some other reason, such as a bad address,
  // does not pass for the limit.
  EXPECT_NE(fourth.message().find("registration"), std::string::npos) << fourth.message();
  WireClient honest = greeted_as(bob().uid);
  ASSERT_TRUE(register_on(honest, account("bob@x.org", "secret")).ok()) << "another login's own";

  ASSERT_EQ(sign_in_on(eve, "e0@x.org", "pw"), kUser);
  int delivered = 0;
  base::Status refused = base::Status::success();
  // Stops at the first refusal, or after ten tries if none comes. Each accepted delivery adds one
  // to the count, since true converts to 1.
  for (int n = 0; n < 10 && refused.ok(); ++n) {
    refused = eve.ask_status(Writer(Kind::kDeliver)
                                 .text("bob@x.org")
                                 .text("sbob@x.org")
                                 .image(message("bob@x.org", "flood").image()));
    delivered += refused.ok();
  }
  EXPECT_FALSE(refused.ok()) << "2 KiB an hour is two messages and their copies";
  // An upper bound rather than an exact count: a service that refuses earlier also passes, and one
  // that lets a fourth message through does not.
  EXPECT_LE(delivered, 3);
  // Bob sends after eve has run out, which shows that the limit on sent bytes is also kept for
  // each login apart.
  ASSERT_EQ(sign_in_on(honest, "bob@x.org", "secret"), kUser);
  EXPECT_TRUE(honest
                  .ask_status(Writer(Kind::kDeliver)
                                  .text("e1@x.org")
                                  .text("se1@x.org")
                                  .image(message("e1@x.org", "honest").image()))
                  .ok());
}

// Guesses made side by side wait their turn as guesses made one after another: the waits
// double, so a login gets only a few verdicts however many connections it opens.
TEST_F(ServiceAttacks, SixHundredGuessesAtOnceGetAFewVerdicts) {
  // SetUp's file shortens the waits; an empty one brings back the installed values that the bounds
  // at the end are worked out from.
  write_config("");  // the installed waits: 2 s after a failure, doubling
  ASSERT_TRUE(start_service()) << service_errors();
  {
    // The account is made under bob's uid and the connection closes with the block, so that ann's
    // login starts the guessing with nothing counted against it.
    WireClient setup = greeted_as(bob().uid);
    ASSERT_TRUE(register_on(setup, account("bob@x.org", "secret")).ok());
  }
  std::vector<WireClient> guesses;
  for (int n = 0; n < 600; ++n) {
    WireClient c = connect_as(ann().uid);
    // A connection that could not be made is left out, so fewer than 600 guesses may take part.
    // The others send hello and guess together without reading an answer, which leaves them all
    // pending at the same time.
    if (c.fd() < 0) continue;
    (void)c.send(Writer(Kind::kHello).u32(folder::wire::kVersion));
    (void)c.send(Writer(Kind::kSignIn).text("bob@x.org").text("guess" + std::to_string(n)));
    guesses.push_back(std::move(c));
  }
  int verdicts = 0;
  // With waits of 2, 4 and 8 seconds, verdicts would fall at about 0, 2, 6 and 14 seconds, so
  // about three fit into ten seconds. The bound of 4 leaves room for one more.
  const auto until = Clock::now() + 10s;
  std::vector<int> hellos(guesses.size(), 0);
  while (Clock::now() < until) {
    std::vector<pollfd> waiting;
    // Built anew each round because closed clients are dropped from the list. Both vectors must
    // keep the same order, since one index serves for both below.
    for (auto& g : guesses) waiting.push_back({g.fd(), POLLIN, 0});
    // The timeout of 100 ms brings the loop back to its deadline even when no client has anything
    // to read.
    if (::poll(waiting.data(), waiting.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < guesses.size(); ++i) {
      if (!(waiting[i].revents & (POLLIN | POLLHUP))) continue;
      // Takes one frame from each ready client. If more are waiting, the next poll reports that
      // client again, so nothing is lost.
      const auto frame = guesses[i].answer();
      if (frame.empty()) {
        // Only marked as closed here. Erasing it inside the loop would shift the later clients
        // against their poll entries, so the removal waits until the round is over.
        guesses[i] = WireClient(-1);  // closed: refused at the hello
        continue;
      }
      Reader reader(frame);
      // Passes over the answer to the hello and any kWaiting frame; only a kSignedIn frame can
      // hold a verdict.
      if (reader.kind() != Kind::kSignedIn) continue;
      const int code = reader.u8();
      (void)reader.image(Account::kImageSize);
      if (reader.status().ok()) ++verdicts;  // a verdict on the password, not a refusal
      EXPECT_NE(code, kUser);
    }
    std::erase_if(guesses, [](const WireClient& g) { return g.fd() < 0; });
  }
  EXPECT_LE(verdicts, 4);
  // Without a lower bound the test would also pass against a service that answered nobody.
  EXPECT_GE(verdicts, 1);
}

// A request's lock is held only while the service carries it out: a client that stalls in
// the middle of a frame, or stops reading a long answer, and twenty clients rewriting large
// inboxes back to back, hold up another login's send by a turn at most.
TEST_F(ServiceAttacks, StalledAndFloodingClientsDelayAnotherSendByATurnAtMost) {
  constexpr int kFlooders = 20;
  constexpr int kRecords = 8000;  // 3 MB an inbox
  // The accounts and inboxes are written directly to disk, which avoids registering twenty users
  // and sending 160,000 messages. No welcome is written, and the count at the end relies on that.
  std::string accounts = account_image("Ann", "Lee", "ann@x.org", "pw") +
                         account_image("Bob", "Lee", "bob@x.org", "pw");
  const std::string record = message_image(16, "f@x.org", "ann@x.org", "S", "big");
  std::string big;
  for (int n = 0; n < kRecords; ++n) big += record;
  for (int n = 0; n < kFlooders; ++n) {
    const std::string address = "f" + std::to_string(n) + "@x.org";
    accounts += account_image("F", "L", address, "pw");
    const fs::path inbox = folder() / ("s" + address);
    std::ofstream(inbox, std::ios::binary) << big;
    // The test writes as root, so the file must be handed over, or the service under its own uid
    // could not open it.
    ASSERT_EQ(::chown(inbox.c_str(), service_uid(), 0), 0);
    ASSERT_EQ(::chmod(inbox.c_str(), 0600), 0);
  }
  std::ofstream(folder() / "zjmail.txt", std::ios::binary) << accounts;
  ASSERT_EQ(::chown((folder() / "zjmail.txt").c_str(), service_uid(), 0), 0);
  ASSERT_EQ(::chmod((folder() / "zjmail.txt").c_str(), 0600), 0);

  // A client stopped halfway through sending a request, and one stopped while its long answer
  // comes: each a process of its own, held by SIGSTOP until the end of the test.
  WireClient stalled = greeted_as(bob().uid);
  WireClient deaf = greeted_as(bob().uid);
  ASSERT_EQ(sign_in_on(deaf, "f0@x.org", "pw"), kUser);
  // The child inherits both connections and the parent keeps its copies without reading from them.
  // The connections thus stay open and silent while the child is stopped.
  const pid_t stopped = ::fork();
  if (stopped == 0) {
    const std::uint8_t half[2] = {200, 0};
    (void)::send(stalled.fd(), half, 2, 0);
    (void)deaf.send(Writer(Kind::kScanMessages).text("sf0@x.org"));
    ::raise(SIGSTOP);
    ::_exit(0);
  }
  int stop_status = 0;
  // With WUNTRACED this returns once the child has stopped itself, so both of its sends have been
  // made before the flood begins.
  ASSERT_EQ(::waitpid(stopped, &stop_status, WUNTRACED), stopped);
  ASSERT_TRUE(WIFSTOPPED(stop_status));

  std::atomic<bool> done{false};
  std::vector<std::thread> flooders;
  for (int n = 0; n < kFlooders; ++n) {
    // Connecting is done here and not in the threads because connect_as changes the effective ids
    // of the whole process. The uids 61800 to 61819 need no accounts on the machine.
    WireClient c = connect_as(61800 + n);  // logins of their own
    ASSERT_TRUE(c.greet());
    ASSERT_EQ(sign_in_on(c, "f" + std::to_string(n) + "@x.org", "pw"), kUser) << n;
    // The thread owns its connection, and is mutable because asking is not a const operation. The
    // flag is shared by reference, so the threads must be joined before it goes out of scope.
    flooders.emplace_back([&done, n, c = std::move(c)]() mutable {
      const std::string inbox = "sf" + std::to_string(n) + "@x.org";
      // An id that matches nothing still rewrites the whole inbox.
      while (!done)
        (void)c.ask_status(Writer(Kind::kDeleteMessages).text(inbox).i32(99).u32(1).i64(0));
    });
  }
  // Gives the flooders time to get going, so that the timed sends compete with rewrites already
  // under way.
  std::this_thread::sleep_for(300ms);
  WireClient sender = greeted_as(ann().uid);
  ASSERT_EQ(sign_in_on(sender, "ann@x.org", "pw"), kUser);
  for (int n = 0; n < 5; ++n) {
    const auto began = Clock::now();
    const base::Status sent =
        sender.ask_status(Writer(Kind::kDeliver)
                              .text("bob@x.org")
                              .text("sbob@x.org")
                              .image(message("bob@x.org", "through").image()));
    const auto took = Clock::now() - began;
    EXPECT_TRUE(sent.ok()) << sent.message();
    EXPECT_LT(took, 2s) << "send " << n << " took "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
  }
  // Each flooder sees the flag once its current answer has come, so the joins wait for one request
  // per thread and no rewrite is in progress when the files are checked.
  done = true;
  for (auto& f : flooders) f.join();
  ::kill(stopped, SIGKILL);
  ::waitpid(stopped, &stop_status, 0);
  // Exactly the five timed sends: bob's account was written to disk directly, so his inbox holds
  // no welcome.
  EXPECT_EQ(mailbox(folder() / "sbob@x.org").size(), 5u);
  EXPECT_EQ(fs::file_size(folder() / "sf3@x.org"), big.size()) << "every rewrite kept its mail";
}

// Only a login the settings name as a front end may tag its connections, once each; its
// tagged clients then count as clients of their own.
TEST_F(ServiceAttacks, OnlyAFrontEndTagsItsClientsAndEachCountsOnItsOwn) {
  // With one registration allowed, a second success or refusal shows at once whose count a request
  // was charged to.
  write_config("front_ends = root\nregistrations = 1\n");
  ASSERT_TRUE(start_service()) << service_errors();
  WireClient stranger = greeted_as(ann().uid);
  const auto tag = [](const std::string& address) { return Writer(Kind::kTag).text(address); };
  EXPECT_FALSE(stranger.ask_status(tag("192.0.2.7")).ok()) << "ann's login is no front end";

  WireClient first = greeted_as(0);
  ASSERT_TRUE(first.ask_status(tag("192.0.2.7")).ok());
  // A different address is used here, so that a client behind a front end cannot move to a fresh
  // allowance by changing its tag.
  EXPECT_FALSE(first.ask_status(tag("192.0.2.8")).ok()) << "a connection is tagged once";
  EXPECT_TRUE(register_on(first, account("e1@x.org")).ok());
  EXPECT_FALSE(register_on(first, account("e2@x.org")).ok()) << "192.0.2.7 has used its one";
  // A new connection with the old tag: the count has to follow the tag and not the connection, or
  // reconnecting would clear it.
  WireClient again = greeted_as(0);
  ASSERT_TRUE(again.ask_status(tag("192.0.2.7")).ok());
  EXPECT_FALSE(register_on(again, account("e3@x.org")).ok()) << "the same client, counted once";
  WireClient other = greeted_as(0);
  ASSERT_TRUE(other.ask_status(tag("198.51.100.4")).ok());
  EXPECT_TRUE(register_on(other, account("e4@x.org")).ok()) << "another client counts apart";
  WireClient bad = greeted_as(0);
  EXPECT_FALSE(bad.ask_status(tag("a\nb")).ok()) << "a tag is one line";
}

}  // namespace
}  // namespace testing_support
