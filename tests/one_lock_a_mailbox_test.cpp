// A rewrite of one mailbox holds the lock of that mailbox alone. While the fault disk holds
// ann's delete just before its rename, a send to bob goes through at once, in a local folder
// and through the service's session with its turns; a send to ann waits for the delete and then
// goes in, and nothing of ann's mailbox is lost.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "files/disk.h"
#include "files/fixed_text.h"
#include "files/lock_set.h"
#include "folder/session.h"
#include "rules/account_file.h"
#include "rules/delivery.h"
#include "rules/lock_sets.h"
#include "rules/mailbox.h"
#include "rules/names.h"
#include "rules/registration.h"
#include "rules/removal.h"
#include "service/session_limits.h"
#include "testing/faulty_disk.h"
#include "testing/sanitizers.h"
#include "testing/scratch_dir.h"

namespace {

using base::Status;
using rules::Account;
using rules::Message;
using Clock = std::chrono::steady_clock;

constexpr char kAnn[] = "ann@x.org";
constexpr char kBob[] = "bob@x.org";
constexpr char kCat[] = "cat@x.org";
// A send to a mailbox apart from the one being rewritten waits for nothing but its own work.
constexpr auto kAtOnce = testing_support::kUnderSanitizers ? std::chrono::milliseconds(500)
                                                           : std::chrono::milliseconds(100);

Message message(const char* to, const char* from, const char* subject, int id) {
  Message m;
  m.setmsgid(id);
  files::set_text(m.toid, to);
  files::set_text(m.frmid, from);
  files::set_text(m.sub, subject);
  files::set_text(m.body, "hello");
  files::set_text(m.mdate, "Mon Jan 01 00:00:00 19");
  return m;
}

std::vector<std::string> subjects(const std::string& mailbox) {
  std::vector<std::string> seen;
  rules::scan_messages(mailbox, [&](const Message& m) {
    seen.emplace_back(m.sub);
    return files::ScanStep::kContinue;
  });
  return seen;
}

class OneLockAMailbox : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* email : {kAnn, kBob, kCat}) {
      Account a;
      files::set_text(a.fname, "Ann");
      files::set_text(a.lname, "Lee");
      files::set_text(a.email, email);
      files::set_text(a.pass, "pw");
      ASSERT_TRUE(rules::append_account(a).ok());
    }
    for (const char* subject : {"first", "second", "third"})
      ASSERT_TRUE(rules::append_message(ann_inbox_, message(kAnn, kCat, subject, 16)).ok());
    ASSERT_TRUE(rules::append_message(ann_inbox_, message(kAnn, kCat, "goes", 17)).ok());
    // The ranges apart, as the case needs: a fixed hash, so this holds on every machine.
    const files::LockSet rewritten = rules::delete_lock(ann_inbox_);
    for (const std::string& other : {bob_inbox_, std::string(kCat)})
      ASSERT_FALSE(rewritten.overlaps({other})) << other;
  }

  // Ann's delete of message 17 in a thread of its own, held just before its rename.
  std::future<Status> held_delete(std::function<Status()> remove) {
    faulty_.hold_next(files::Operation::kRename);
    auto done = std::async(std::launch::async, std::move(remove));
    EXPECT_TRUE(faulty_.wait_until_held(std::chrono::seconds(10))) << "the delete never renamed";
    return done;
  }

  std::vector<Message::Digest> listed_17() {
    std::vector<Message::Digest> listed;
    rules::scan_message_images(ann_inbox_, [&](std::span<const std::uint8_t> block) {
      for (std::size_t at = 0; at < block.size(); at += Message::kImageSize) {
        const auto record = block.subspan(at).first<Message::kImageSize>();
        if (Message::id_in(record) == 17) listed.push_back(Message::digest_of(record));
      }
      return files::ScanStep::kContinue;
    });
    return listed;
  }

  // Sends while the delete is held: to bob at once, to ann only once the delete is let go.
  void send_while_held(std::future<Status> deleted, const std::function<Status()>& to_bob,
                       const std::function<Status()>& to_ann) {
    const auto begun = Clock::now();
    EXPECT_TRUE(to_bob().ok());
    const auto took = Clock::now() - begun;
    EXPECT_LT(took, kAtOnce) << "the send to bob took "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                             << " ms while ann's mailbox was rewritten";
    std::atomic<bool> ann_done = false;
    auto ann_sent = std::async(std::launch::async, [&] {
      const Status sent = to_ann();
      ann_done = true;
      return sent;
    });
    // The delete stands until it is let go, so an append to ann's mailbox that went in by now
    // went in without her lock.
    std::this_thread::sleep_for(kAtOnce);
    EXPECT_FALSE(ann_done) << "the send to ann did not wait for the rewrite of her mailbox";
    faulty_.release_held();
    EXPECT_TRUE(deleted.get().ok());
    const Status sent = ann_sent.get();
    EXPECT_TRUE(sent.ok()) << sent.message();
    EXPECT_EQ(subjects(ann_inbox_), (std::vector<std::string>{"first", "second", "third", "late"}));
    EXPECT_EQ(subjects(bob_inbox_), std::vector<std::string>{"for bob"});
    EXPECT_EQ(subjects(kCat), std::vector<std::string>{"for bob"});
  }

  const std::string ann_inbox_ = rules::inbox_name(kAnn);
  const std::string bob_inbox_ = rules::inbox_name(kBob);
  files::ScratchDir dir_;
  files::FaultyDisk faulty_{files::disk()};
  files::DiskOverride use_{faulty_};
};

TEST_F(OneLockAMailbox, InALocalFolderASendToAnotherGoesOnWhileAMailboxIsRewritten) {
  const std::vector<Message::Digest> listed = listed_17();
  ASSERT_EQ(listed.size(), 1u);
  auto deleted =
      held_delete([&] { return rules::delete_for(kAnn, false, ann_inbox_, 17, listed); });
  const Message for_bob = message(kBob, kCat, "for bob", 18);
  send_while_held(
      std::move(deleted),
      [&] {
        Status sent = rules::append_for(kBob, bob_inbox_, for_bob, "the address");
        return sent.ok() ? rules::keep_sent_copy(kCat, false, for_bob) : sent;
      },
      [&] {
        return rules::append_for(kAnn, ann_inbox_, message(kAnn, kBob, "late", 19), "the address");
      });
}

// The service's sessions, each with its own turns at the lock as the service gives them.
TEST_F(OneLockAMailbox, ThroughTheServiceASendToAnotherGoesOnWhileAMailboxIsRewritten) {
  service::Config config;
  config.signin_wait = std::chrono::milliseconds(0);
  service::SteadyClock clock;
  service::Limits limits(config, clock);
  service::Turns turns;
  const auto session_of = [&](uid_t uid, const char* email,
                              std::unique_ptr<service::SessionLimits>* counted) {
    *counted =
        std::make_unique<service::SessionLimits>(config, limits, turns, service::Client{uid, ""});
    auto session = std::make_unique<folder::Session>(folder::SessionRules{}, **counted);
    Account signed_in;
    EXPECT_EQ(session->sign_in(email, "pw", signed_in, nullptr), rules::SignIn::kUser) << email;
    return session;
  };
  std::unique_ptr<service::SessionLimits> ann_limits, bob_limits, cat_limits;
  auto ann = session_of(1001, kAnn, &ann_limits);
  auto bob = session_of(1002, kBob, &bob_limits);
  auto cat = session_of(1003, kCat, &cat_limits);
  const std::vector<Message::Digest> listed = listed_17();
  ASSERT_EQ(listed.size(), 1u);
  auto deleted = held_delete([&] { return ann->delete_messages(kAnn, ann_inbox_, 17, listed); });
  send_while_held(
      std::move(deleted),
      [&] {
        const Message for_bob = message(kBob, kCat, "for bob", 18);
        Status sent = cat->deliver(kBob, bob_inbox_, for_bob);
        return sent.ok() ? cat->keep_sent_copy(for_bob) : sent;
      },
      [&] {
        const Message late = message(kAnn, kBob, "late", 19);
        Status sent = bob->deliver(kAnn, ann_inbox_, late);
        // bob's sent copy: his sent mailbox is apart from ann's inbox too
        return sent.ok() ? bob->keep_sent_copy(late) : sent;
      });
}

// Each piece of work declares every range its file work needs up front: a nested call that
// needed one more would have to ask the disk for it again.
TEST_F(OneLockAMailbox, EachPieceOfWorkAsksForItsRangesOnce) {
  const std::vector<Message::Digest> listed = listed_17();
  Account dan;
  files::set_text(dan.fname, "Dan");
  files::set_text(dan.lname, "Lee");
  files::set_text(dan.email, "dan@x.org");
  files::set_text(dan.pass, "pw");
  std::tm now{};
  now.tm_year = 119;
  now.tm_mday = 1;
  const Message m = message(kBob, kCat, "for bob", 18);
  const std::pair<const char*, std::function<bool()>> cases[] = {
      {"a delivery", [&] { return rules::append_for(kBob, bob_inbox_, m, "the address").ok(); }},
      {"a sent copy", [&] { return rules::keep_sent_copy(kCat, false, m).ok(); }},
      {"a delete", [&] { return rules::delete_for(kAnn, false, ann_inbox_, 17, listed).ok(); }},
      {"a registration with its welcome",
       [&] {
         const rules::Registered r = rules::register_account(dan, now);
         return r.account.ok() && r.welcome.ok();
       }},
      {"a removal",
       [&] {
         const rules::Removal r = rules::remove_account(kCat);
         return r.account.ok() && r.mailboxes.ok();
       }},
  };
  for (const auto& [what, work] : cases) {
    const int before = faulty_.calls(files::Operation::kLockDir);
    EXPECT_TRUE(work()) << what;
    EXPECT_EQ(faulty_.calls(files::Operation::kLockDir) - before, 1) << what;
  }
}

}  // namespace
