/*
 * Checks two sides of sending: which composed messages are accepted, and how many flushes a
 * delivery with its sent copy costs. The second test works on real mailbox files in a scratch
 * folder and counts disk operations through a wrapper around the disk, so its setup has to be
 * complete before the wrapper is put in place.
 */
#include "rules/delivery.h"

#include <gtest/gtest.h>

#include <string>

#include "files/disk.h"
#include "files/fixed_text.h"
#include "rules/account_file.h"
#include "rules/mailbox.h"
#include "rules/names.h"
#include "testing/faulty_disk.h"
#include "testing/scratch_dir.h"

namespace rules {
namespace {

// What a client sends is delivered only as the compose screen could have typed it.
TEST(Composed, OnlyWhatTheComposeScreenCouldHaveTakenIsDelivered) {
  // Each refused row breaks one rule and keeps its other fields acceptable, so a failure points at
  // that rule; the 254-character body sits exactly on the limit.
  const struct {
    const char* what;
    std::string to, subject, body;
    bool taken;
  } cases[] = {
      {"a message", "bob@x.org", "Hi\tthere", "Two\nlines\tand a tab", true},
      {"an empty message", "bob@x.org", "", "", true},
      {"a body of 254 characters", "bob@x.org", "s", std::string(254, 'b'), true},
      {"a recipient of two words", "bob x@y.z", "s", "b", false},
      {"a recipient with a line end", "bob@x.org\n", "s", "b", false},
      {"a subject of two lines", "bob@x.org", "s\nFrom: admin", "b", false},
      {"a subject with a return", "bob@x.org", "s\r", "b", false},
      {"a body with its end mark", "bob@x.org", "s", "b#c", false},
      {"a body with another control", "bob@x.org", "s", "b\x1b[2J", false},
  };
  for (const auto& c : cases) {
    Message m;
    files::set_text(m.toid, c.to);
    files::set_text(m.sub, c.subject);
    files::set_text(m.body, c.body);
    EXPECT_EQ(check_composed(m).ok(), c.taken) << c.what;
  }
}

Account account(const char* email) {
  Account a;
  files::set_text(a.email, email);
  files::set_text(a.pass, "pw");
  return a;
}

Message message(const char* subject) {
  Message m;
  m.setmsgid(16);
  files::set_text(m.toid, "bob@x.org");
  files::set_text(m.frmid, "ann@x.org");
  files::set_text(m.sub, subject);
  return m;
}

// A mailbox that cannot be opened counts as 0, since the result of the scan is ignored.
std::size_t count(const std::string& mailbox) {
  std::size_t n = 0;
  scan_messages(mailbox, [&](const Message&) {
    ++n;
    return files::ScanStep::kContinue;
  });
  return n;
}

// A send flushes each mailbox it appends to, and the folder only where an append made a new
// file: an append to a file that was there adds no entry to lose in a power cut.
TEST(Send, FlushesTheFolderOnlyForAMailboxItCreated) {
  // The folder is flushed once for each mailbox that is missing beforehand, so folder_syncs equals
  // the number of false flags in the row.
  const struct {
    const char* what;
    bool inbox_there, sent_there;
    int folder_syncs;
  } cases[] = {
      {"both mailboxes there", true, true, 0},
      {"a new inbox", false, true, 1},
      {"both new", false, false, 2},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so that mailboxes left by one row cannot pass for existing ones in
    // the next.
    files::ScratchDir dir;
    // Both must be registered: the delivery looks up bob, and the sent copy looks up ann because
    // she is not sent as the administrator.
    ASSERT_TRUE(append_account(account("ann@x.org")).ok());
    ASSERT_TRUE(append_account(account("bob@x.org")).ok());
    const std::string inbox = inbox_name("bob@x.org");
    if (c.inbox_there) {
      ASSERT_TRUE(append_message(inbox, message("earlier")).ok());
    }
    if (c.sent_there) {
      ASSERT_TRUE(append_message("ann@x.org", message("earlier")).ok());
    }
    // Installed only after the accounts and earlier messages are written, so the counts below
    // cover the two sends alone.
    files::FaultyDisk faulty(files::disk());
    files::DiskOverride use(faulty);
    ASSERT_TRUE(append_for("bob@x.org", inbox, message("hi"), "the address").ok()) << c.what;
    ASSERT_TRUE(keep_sent_copy("ann@x.org", false, message("hi")).ok()) << c.what;
    // One flush for the inbox and one for the sent file, whether or not they were there before.
    EXPECT_EQ(faulty.calls(files::Operation::kSync), 2) << c.what;
    EXPECT_EQ(faulty.calls(files::Operation::kSyncDir), c.folder_syncs) << c.what;
    // The earlier message must survive the append: 2 records where the mailbox existed, 1 where
    // the send created it.
    EXPECT_EQ(count(inbox), c.inbox_there ? 2u : 1u) << c.what;
    EXPECT_EQ(count("ann@x.org"), c.sent_there ? 2u : 1u) << c.what;
  }
}

}  // namespace
}  // namespace rules
