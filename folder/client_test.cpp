// A client's requests over the socket, answered by the service's session in a thread.

#include "folder/client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "files/fixed_text.h"
#include "folder/requests.h"
#include "folder/session.h"
#include "folder/wire.h"
#include "rules/account_file.h"
#include "rules/mailbox.h"
#include "rules/removal.h"
#include "testing/scratch_dir.h"

namespace folder {
namespace {

using rules::Account;
using rules::Message;
using rules::SignIn;
using wire::Kind;
using wire::Writer;

// Accounts made here differ in their address alone; the password is stored in small letters, which
// the sign-in with "PW" relies on.
Account account(const char* email) {
  Account a;
  files::set_text(a.fname, "Ann");
  files::set_text(a.lname, "Lee");
  files::set_text(a.email, email);
  files::set_text(a.pass, "pw");
  return a;
}

// Two calls with the same id and subject build the same fields, so a test can work out a digest
// afresh without keeping the first message.
Message message(int id, const char* subject) {
  Message m;
  m.setmsgid(id);
  files::set_text(m.toid, "bob@x.org");  // as the compose screen names the recipient
  files::set_text(m.sub, subject);
  return m;
}

// A connected pair of stream sockets in one process: the tests give fd[0] to the client and fd[1]
// to the service's thread. The destructor closes what is still open, so a thread using an end must
// be joined before this goes.
struct Sockets {
  // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and cannot
  // stand in a constructor.
  Sockets() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0); }
  ~Sockets() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void close_end(int end) {
    ::close(fd[end]);
    fd[end] = -1;
  }
  // -1 marks an end that is not open, which the destructor passes over.
  int fd[2] = {-1, -1};
};

// Runs a real session in a thread and leaves each test a client that has already said hello. The
// order of the members matters: session_ is built from limits_, the thread uses session_ and
// sockets_, and client_ takes its descriptor from sockets_. Members go in the reverse order, so
// dir_ outlives them all.
class ClientFolderTest : public testing::Test {
 protected:
  ClientFolderTest() {
    // Started in the constructor's body, when every member it captures through `this` has been
    // built.
    server_ = std::thread([this] {
      serve(Conversation::over(sockets_.fd[1]), session_);
      ::shutdown(sockets_.fd[1], SHUT_RDWR);  // the service ends: the client sees its end
    });
    // The greeting comes after the thread has started, so that there is a service to answer it.
    EXPECT_TRUE(client_.hello().ok());
  }
  // Shutting down the client's end lets the service's read see the end of the stream, so that
  // serve returns and the join can finish. The descriptors themselves are closed later, by
  // sockets_, when no thread uses them.
  ~ClientFolderTest() override {
    ::shutdown(sockets_.fd[0], SHUT_RDWR);
    // A std::thread destroyed while still joinable ends the whole program, so the join cannot be
    // left out.
    server_.join();
  }

  files::ScratchDir dir_;
  NoLimits limits_;
  // "wizard" is the administrator's password, with which the tests sign in as "admin".
  Session session_{{"wizard", kDefaultMailboxLimit, {}}, limits_};
  Sockets sockets_;
  std::thread server_;
  ClientFolder client_{sockets_.fd[0]};
};

// One conversation carries the whole day, so the order counts: what ann may do rests on her
// sign-in, and the last listing on the administrator's. Bob is written straight to the account
// file, ann is registered through the service.
TEST_F(ClientFolderTest, AUsersDayGoesThroughTheService) {
  ASSERT_TRUE(rules::append_account(account("bob@x.org")).ok());
  ASSERT_TRUE(client_.register_account(account("ann@x.org"), {}).account.ok());
  EXPECT_EQ(client_.address_standing("ANN@x.org"), rules::AddressStanding::kRegistered);
  EXPECT_EQ(client_.address_standing("carl@x.org"), rules::AddressStanding::kFree);
  Account into;
  // Both the address and the password are typed in another letter case than they were registered
  // in, and still match; `into` receives the address as stored, not as typed.
  ASSERT_EQ(client_.sign_in("ANN@x.org", "PW", into, {}), SignIn::kUser);
  EXPECT_STREQ(into.reteid(), "ann@x.org");
  EXPECT_STREQ(into.retfname(), "Ann");
  Account found;
  ASSERT_TRUE(client_.find_account(found, "bob@x.org"));
  // Bob was stored with the password "pw", so the empty text shows that a looked-up account comes
  // without it.
  EXPECT_STREQ(found.retpass(), "");
  EXPECT_FALSE(client_.find_account(found, "carl@x.org"));
  // An inbox is named by an "s" before its owner's address; the address alone names the mailbox of
  // sent copies.
  ASSERT_TRUE(client_.deliver("bob@x.org", "sbob@x.org", message(16, "hi")).ok());
  ASSERT_TRUE(client_.keep_sent_copy(message(16, "hi")).ok());
  // The request names a record by digest, as a proper delete would, yet ann is signed in and the
  // mailbox is bob's, so it is refused.
  const Message::Digest bobs[] = {Message::digest_of(message(16, "hi").image())};
  const Status refused = client_.delete_messages({}, "sbob@x.org", 16, bobs);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("sbob@x.org"), std::string::npos) << "the reason comes along";
  std::vector<std::string> subjects;
  ASSERT_TRUE(client_.scan_messages("sann@x.org", [&](const Message& m) {
    subjects.push_back(m.sub);
    return ScanStep::kContinue;
  }));
  // Registration put the welcome there; neither the message to bob nor ann's own sent copy lands
  // in her inbox.
  EXPECT_EQ(subjects, std::vector<std::string>{"WELCOME"});
  const rules::Removal removal = client_.remove_account("ann@x.org");
  EXPECT_TRUE(removal.account.ok());
  EXPECT_TRUE(removal.mailboxes.ok());
  EXPECT_FALSE(files::file_exists("sann@x.org"));
  // The same conversation takes a second sign-in, although the account of the first has just been
  // removed.
  EXPECT_EQ(client_.sign_in("admin", "wizard", into, {}), SignIn::kAdministrator);
  std::vector<std::string> users;
  ASSERT_TRUE(client_.scan_accounts(into, [&](const Account& a) {
    users.push_back(std::string(a.email) + "/" + a.pass);
    return ScanStep::kContinue;
  }));
  EXPECT_EQ(users, std::vector<std::string>{"bob@x.org/"});
}

// A listing of many frames, left after a few records, leaves the conversation in step.
TEST_F(ClientFolderTest, AScanLeftEarlyIsReadToItsEnd) {
  ASSERT_TRUE(rules::append_account(account("ann@x.org")).ok());
  // kRecordsPerFrame is divided by the size of an image, so it counts bytes; the product is taken
  // first, giving three frames' worth of records.
  constexpr int kMany = 3 * wire::kRecordsPerFrame / Message::kImageSize;
  for (int id = 0; id < kMany; ++id)
    ASSERT_TRUE(rules::append_message("sann@x.org", message(id, "m")).ok());
  Account into;
  ASSERT_EQ(client_.sign_in("ann@x.org", "pw", into, {}), SignIn::kUser);
  // The first scan stops within the first frame, with more frames still to come; the second must
  // then start again at record 0, which it could not do if frames of the first were left unread in
  // the socket.
  for (const int wanted : {5, kMany}) {
    std::vector<int> ids;
    ASSERT_TRUE(client_.scan_messages("sann@x.org", [&](const Message& m) {
      ids.push_back(m.retimsgid());
      // The visitor stops on the record that completes the count: with 5 wanted, the fifth push
      // makes the size 5, which is no longer below 5. Stopping early still counts as a successful
      // scan.
      return static_cast<int>(ids.size()) < wanted ? ScanStep::kContinue : ScanStep::kStop;
    }));
    ASSERT_EQ(static_cast<int>(ids.size()), wanted);
    // Records were appended with ids from 0 up, so the record at place n must have id n; a gap, a
    // repeat or a stale frame would show here.
    for (int n = 0; n < wanted; ++n) ASSERT_EQ(ids[n], n);
  }
  // A scan that cannot be done returns false but does not break the conversation, as the delete
  // after it proves.
  EXPECT_FALSE(client_.scan_messages("nobody", [](const Message&) { return ScanStep::kContinue; }));
  const Message::Digest third[] = {Message::digest_of(message(3, "m").image())};
  EXPECT_TRUE(client_.delete_messages({}, "sann@x.org", 3, third).ok());
}

// A listing over the wire, then another program's delete and newer mail of the same id in its
// place: the delete through the service takes the listed record alone, known by its digest even
// where the file holds junk after a terminator, and nothing once the account is gone.
TEST_F(ClientFolderTest, ADeleteTakesOnlyTheRecordsItsListingShowed) {
  ASSERT_TRUE(rules::append_account(account("ann@x.org")).ok());
  auto old = message(16, "old").image();
  // "old" fills bytes 0 to 2 and its terminator byte 3, so byte 4 changes the image and its digest
  // but not the subject as read.
  old[Message::kSub.offset + 4] = 'j';  // after the subject's terminator
  // The file is written from raw bytes to keep the junk byte exactly where it was put.
  files::put_file("sann@x.org", std::string(old.begin(), old.end()));
  ASSERT_TRUE(rules::append_message("sann@x.org", message(1, "welcome")).ok());
  Account into;
  ASSERT_EQ(client_.sign_in("ann@x.org", "pw", into, {}), SignIn::kUser);
  std::vector<Message::Digest> listed;
  // Raw images are scanned rather than Message objects, so that the digest covers the bytes as
  // they stand in the file.
  ASSERT_TRUE(client_.scan_message_images("sann@x.org", [&](std::span<const std::uint8_t> images) {
    for (std::size_t at = 0; at < images.size(); at += Message::kImageSize) {
      const auto record = images.subspan(at).first<Message::kImageSize>();
      // Two records are in the file, with ids 16 and 1, so one digest is kept.
      if (Message::id_in(record) == 16) listed.push_back(Message::digest_of(record));
    }
    return ScanStep::kContinue;
  }));
  ASSERT_EQ(listed.size(), 1u);
  ASSERT_TRUE(rules::delete_messages("sann@x.org", 16, listed).ok());  // the other program
  // Same id as the listed record but another subject, hence another digest: matching by id alone
  // would delete this new mail.
  ASSERT_TRUE(rules::append_message("sann@x.org", message(16, "new")).ok());
  // Nothing listed is left to take, and that is a success, not an error.
  ASSERT_TRUE(client_.delete_messages({}, "sann@x.org", 16, listed).ok());
  std::vector<std::string> subjects;
  ASSERT_TRUE(client_.scan_messages("sann@x.org", [&](const Message& m) {
    subjects.push_back(m.sub);
    return ScanStep::kContinue;
  }));
  // The newer record 16 has survived, and the records keep their order in the file.
  EXPECT_EQ(subjects, (std::vector<std::string>{"welcome", "new"}));
  ASSERT_TRUE(rules::remove_account("ann@x.org").account.ok());
  // With the account gone the answer is "not found", and the check below makes sure that the
  // attempt did not create the mailbox file again.
  EXPECT_TRUE(client_.delete_messages({}, "sann@x.org", 16, listed).is_not_found());
  EXPECT_FALSE(files::file_exists("sann@x.org"));
}

// An export's read: the file's age first, then every record over several frames; another's
// mailbox is refused with its reason and the conversation stays in step.
TEST_F(ClientFolderTest, AnExportReadsTheOwnersMailboxAfterItsAge) {
  ASSERT_TRUE(rules::append_account(account("ann@x.org")).ok());
  // Two full frames and three records more, so the last frame is only partly filled.
  constexpr int kMany = 2 * wire::kRecordsPerFrame / Message::kImageSize + 3;
  for (int id = 0; id < kMany; ++id)
    ASSERT_TRUE(rules::append_message("sann@x.org", message(id, "m")).ok());
  // Bob's mailbox really exists, so the refusal further down cannot be put down to a missing file.
  ASSERT_TRUE(rules::append_message("sbob@x.org", message(1, "bob's")).ok());
  // utimensat takes the access time and then the modification time. It is called after the
  // appends, since each write would move the modification time on.
  const timespec when[2] = {{1394000000, 0}, {1394000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "sann@x.org", when, 0), 0);
  Account into;
  ASSERT_EQ(client_.sign_in("ann@x.org", "pw", into, {}), SignIn::kUser);
  std::int64_t modified = 0;
  std::uint64_t length = 0;
  std::vector<int> ids;
  const Status read = client_.read_mailbox(
      "sann@x.org",
      [&](std::int64_t t, std::uint64_t records) {
        modified = t;
        length = records;
        // ids is filled by the second callback, so it is still empty only if the opening is told
        // before any record.
        EXPECT_TRUE(ids.empty()) << "the age comes first";
        return ScanStep::kContinue;
      },
      [&](std::span<const std::uint8_t> images) {
        for (std::size_t at = 0; at < images.size(); at += Message::kImageSize)
          ids.push_back(Message::id_in(images.subspan(at).first<Message::kImageSize>()));
        return ScanStep::kContinue;
      });
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(modified, 1394000000);
  EXPECT_EQ(length, static_cast<std::uint64_t>(kMany));
  ASSERT_EQ(static_cast<int>(ids.size()), kMany);
  for (int n = 0; n < kMany; ++n) ASSERT_EQ(ids[n], n);

  // Handed to the reads that should bring no record: one that is refused, one of an absent mailbox
  // and one stopped at its opening.
  const auto nothing = [](std::span<const std::uint8_t>) {
    ADD_FAILURE() << "no record was to come";
    return ScanStep::kContinue;
  };
  bool told = false;
  const auto tell = [&](std::int64_t, std::uint64_t) {
    told = true;
    return ScanStep::kContinue;
  };
  // A refusal must come before the opening, so `told` stays false and the reason is found in the
  // Status alone.
  const Status theirs = client_.read_mailbox("sbob@x.org", tell, nothing);
  EXPECT_FALSE(theirs.ok());
  EXPECT_NE(theirs.message().find("sbob@x.org"), std::string::npos) << theirs.message();
  EXPECT_FALSE(told);
  // A mailbox whose file does not exist yet reads as an empty one: the opening is told, no record
  // follows and the read succeeds.
  EXPECT_TRUE(client_.read_mailbox("ann@x.org", tell, nothing).ok()) << "no sent mail yet";
  EXPECT_TRUE(told);
  // Stopping at the opening is a success too, even though the mailbox has records to send.
  EXPECT_TRUE(
      client_
          .read_mailbox(
              "sann@x.org", [](std::int64_t, std::uint64_t) { return ScanStep::kStop; }, nothing)
          .ok());
  EXPECT_EQ(client_.address_standing("ann@x.org"), rules::AddressStanding::kRegistered)
      << "still in step";
}

TEST_F(ClientFolderTest, OnceTheServiceHasEndedEveryRequestFails) {
  // kSignedIn is the kind of an answer, so the service ends the conversation on receiving it as a
  // request.
  ASSERT_TRUE(wire::send_frame(sockets_.fd[0], Writer(Kind::kSignedIn)).ok());  // out of turn
  std::uint8_t byte;
  // recv returns 0 at the end of the stream. Waiting for it makes sure the service has finished
  // before the requests below, and that it sent no answer byte first.
  ASSERT_EQ(::recv(sockets_.fd[0], &byte, 1, 0), 0);
  Account into;
  // The credentials are right, so the refusal comes from the lost conversation alone.
  EXPECT_EQ(client_.sign_in("admin", "wizard", into, {}), SignIn::kRefused);
  const Status sent = client_.deliver("bob@x.org", "sbob@x.org", message(16, "hi"));
  EXPECT_FALSE(sent.ok());
  EXPECT_NE(sent.message().find("ended the conversation"), std::string::npos) << sent.message();
  EXPECT_FALSE(
      client_.scan_messages("sann@x.org", [](const Message&) { return ScanStep::kContinue; }));
  EXPECT_FALSE(client_.remove_account("ann@x.org").account.ok());
}

// The loop runs to kMaxDigests inclusive and so writes kMaxDigests + 1 digests, just as many as
// the count says. The request is whole and breaks the limit alone, unlike the case that is short
// of its digests.
Writer too_many_digests() {
  Writer request(Kind::kDeleteMessages);
  request.text("sann@x.org").i32(16).u32(wire::kMaxDigests + 1);
  for (std::size_t n = 0; n <= wire::kMaxDigests; ++n) request.i64(static_cast<std::int64_t>(n));
  return request;
}

// Each request that breaks the rules of its fields ends the conversation, acting on nothing.
TEST(ClientFolderRequests, ARequestThatBreaksTheRulesEndsTheConversationWithoutActing) {
  const std::string too_long(wire::kMaxName + 1, 'a');
  // Each request has one fault. The two account images lie one byte below and one byte above 107,
  // and the short delete counts 2 digests but carries 1.
  const struct {
    const char* what;
    Writer request;
  } cases[] = {
      {"an unknown kind", Writer(static_cast<Kind>(77))},
      {"an answer's kind", Writer(Kind::kSignedIn)},
      {"an account image cut short",
       Writer(Kind::kRegister).image(std::vector<std::uint8_t>(106, 'a'))},
      {"an account image with more after it",
       Writer(Kind::kRegister).image(std::vector<std::uint8_t>(108, 'a'))},
      {"a name past its limit", Writer(Kind::kFindAccount).text(too_long)},
      {"a sign-in without its password", Writer(Kind::kSignIn).text("admin")},
      {"a delete without its id", Writer(Kind::kDeleteMessages).text("sann@x.org")},
      {"a delete short of the digests it counts",
       Writer(Kind::kDeleteMessages).text("sann@x.org").i32(16).u32(2).i64(7)},
      {"a delete of more digests than one may name", too_many_digests()},
      {"a sign-out with a field", Writer(Kind::kSignOut).u8(1)},
      {"a read with more after its mailbox", Writer(Kind::kReadMailbox).text("sann@x.org").u8(0)},
  };
  files::ScratchDir dir;
  for (const auto& c : cases) {
    // Every case needs its own sockets, session and thread, since a request that breaks the rules
    // ends its conversation.
    Sockets sockets;
    NoLimits limits;
    Session session{{"wizard", kDefaultMailboxLimit, {}}, limits};
    std::thread service([&] {
      serve(Conversation::over(sockets.fd[1]), session);
      ::shutdown(sockets.fd[1], SHUT_RDWR);
    });
    ClientFolder client(sockets.fd[0]);
    // A good greeting first, so that the end seen below is the doing of the bad request.
    ASSERT_TRUE(client.hello().ok()) << c.what;
    ASSERT_TRUE(wire::send_frame(sockets.fd[0], c.request).ok());
    std::uint8_t byte;
    // 0 means the stream ended without a single byte of answer.
    EXPECT_EQ(::recv(sockets.fd[0], &byte, 1, 0), 0) << c.what;
    // Joined before the file is looked for, so that the service can no longer be writing.
    service.join();
    EXPECT_FALSE(files::file_exists("zjmail.txt")) << c.what;
  }
}

// What the service answers is checked as closely: a wrong answer breaks the client.
TEST(ClientFolderAnswers, AnAnswerThatBreaksTheRulesIsNoAnswer) {
  // These frames are sent by a thread that plays the service, because a real session would not
  // give such answers.
  const struct {
    const char* what;
    Writer answer;
  } cases[] = {
      {"an answer of another kind", Writer(Kind::kDone).status(Status::success())},
      {"records cut short", Writer(Kind::kRecords).image(std::vector<std::uint8_t>(388, 'a'))},
      {"an end without its flag", Writer(Kind::kEnd)},
  };
  for (const auto& c : cases) {
    Sockets sockets;
    // Answers one request with the case's frame, then waits for another frame or the end of the
    // stream. It keeps its end open meanwhile, so the client fails because of the answer and not
    // because of a closed socket.
    std::thread service([&] {
      std::vector<std::uint8_t> request;
      if (wire::receive_frame(sockets.fd[1], &request).ok())
        (void)wire::send_frame(sockets.fd[1], c.answer);
      (void)wire::receive_frame(sockets.fd[1], &request);  // whatever comes next is not answered
      ::shutdown(sockets.fd[1], SHUT_RDWR);
    });
    ClientFolder client(sockets.fd[0]);
    EXPECT_FALSE(client.scan_messages("sann@x.org", [](const Message&) {
      return ScanStep::kContinue;
    })) << c.what;
    // The fault must stick: a later request fails as well, even though the client could still
    // write to the socket.
    EXPECT_FALSE(client.delete_messages({}, "sann@x.org", 1, {}).ok())
        << c.what << ": still broken";
    ::shutdown(sockets.fd[0], SHUT_RDWR);
    // The shutdown of the client's end, just above, ends the thread's second receive, so this join
    // does not hang.
    service.join();
  }
}

TEST(ClientFolderAnswers, AReadAnsweredOutOfTheRulesIsNoAnswer) {
  // A proper opening: a success, a time and a length of one record. Cases whose fault comes later
  // start with it.
  const Writer opened = Writer(Kind::kMailboxIs).status(Status::success()).i64(1394000000).i64(1);
  const std::vector<std::uint8_t> record(Message::kImageSize, 'a');
  // Each ends as a good read would, so a client that took the fault would say success.
  const Writer done = Writer(Kind::kDone).status(Status::success());
  // In the time case, 1 << 40 is 1,099,511,627,776 seconds, well past 253,402,300,799, the last
  // second of the year 9999. The scan's end is wrong because a read closes with kDone and a
  // status, not with kEnd.
  const struct {
    const char* what;
    std::vector<Writer> answers;
  } cases[] = {
      {"an opening without its time", {Writer(Kind::kMailboxIs).status(Status::success()), done}},
      {"an opening without its length",
       {Writer(Kind::kMailboxIs).status(Status::success()).i64(1394000000), done}},
      {"a time after the year 9999",
       {Writer(Kind::kMailboxIs).status(Status::success()).i64(std::int64_t{1} << 40).i64(1),
        done}},
      {"a length below nothing",
       {Writer(Kind::kMailboxIs).status(Status::success()).i64(1394000000).i64(-1), done}},
      {"a scan's end after the records",
       {opened, Writer(Kind::kRecords).image(record), Writer(Kind::kEnd).u8(1), done}},
      {"an end without its status", {opened, Writer(Kind::kDone)}},
  };
  for (const auto& c : cases) {
    Sockets sockets;
    std::thread service([&] {
      std::vector<std::uint8_t> request;
      // All the answers go out on the one request without waiting, so the closing kDone is there
      // to be taken if the client overlooks the fault.
      if (wire::receive_frame(sockets.fd[1], &request).ok())
        for (const Writer& answer : c.answers) (void)wire::send_frame(sockets.fd[1], answer);
      (void)wire::receive_frame(sockets.fd[1], &request);  // whatever comes next is not answered
      ::shutdown(sockets.fd[1], SHUT_RDWR);
    });
    ClientFolder client(sockets.fd[0]);
    // Both callbacks always continue, so a failure cannot come from the visitor.
    const Status read = client.read_mailbox(
        "sann@x.org", [](std::int64_t, std::uint64_t) { return ScanStep::kContinue; },
        [](std::span<const std::uint8_t>) { return ScanStep::kContinue; });
    EXPECT_FALSE(read.ok()) << c.what;
    EXPECT_FALSE(client.delete_messages({}, "sann@x.org", 1, {}).ok())
        << c.what << ": still broken";
    ::shutdown(sockets.fd[0], SHUT_RDWR);
    service.join();
  }
}

// Tries the lengths just outside the allowed range, 0 and kMaxFrame + 1.
TEST(WireFrames, AFrameOfNoBytesOrPastTheLimitIsRefused) {
  for (const std::uint32_t length : {0u, static_cast<std::uint32_t>(wire::kMaxFrame + 1)}) {
    Sockets sockets;
    // The length goes lowest byte first: 0x01020304 would be sent as 04 03 02 01.
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
        static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
    // Only the header is sent and the socket stays open, so the receiver has to refuse on the
    // length itself; waiting for the body would hang the test.
    ASSERT_EQ(::send(sockets.fd[0], header, 4, 0), 4);
    std::vector<std::uint8_t> frame;
    EXPECT_FALSE(wire::receive_frame(sockets.fd[1], &frame).ok()) << length;
  }
}

}  // namespace
}  // namespace folder
