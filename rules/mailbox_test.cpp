/*
 * Runs the mailbox operations on real files: append, scan, delete by id and remove. The usual path
 * is that fill appends records, listed scans them for the digests a listing would show,
 * delete_messages gets the id with those digests, and ids scans again to see what is left. Byte
 * counts rest on a mailbox being nothing but 389-byte images in a row. Where a test must prove
 * that the disk was not written, or that a write failed, it puts a FaultyDisk in front of the real
 * one.
 */
#include "rules/mailbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/disk.h"
#include "rules/names.h"
#include "testing/faulty_disk.h"
#include "testing/scratch_dir.h"

namespace rules {
namespace {

using Ids = std::vector<int>;
using Digests = std::vector<Message::Digest>;

// The subject must fit 50 bytes with its NUL, since strcpy checks nothing. All other fields stay
// zero, so two messages of equal id and subject have equal images and equal digests.
Message message(int id, const char* subject = "s") {
  Message m;
  m.setmsgid(id);
  std::strcpy(m.sub, subject);
  return m;
}

// Built from the iterators because an image holds zero bytes, at which a string made from a char
// pointer would end.
std::string bytes(const Message& m) {
  auto image = m.image();
  return std::string(image.begin(), image.end());
}

class MailboxTest : public testing::Test {
 protected:
  // It returns void because ASSERT_TRUE needs that. A failed append ends only this helper, and the
  // calling test runs on.
  void fill(const std::string& mailbox, const Ids& ids) {
    for (int id : ids) ASSERT_TRUE(append_message(mailbox, message(id)).ok());
  }

  // What a listing of the mailbox's first `rows` records would hand a delete of `id`.
  Digests listed(const std::string& mailbox, int id, std::size_t rows = SIZE_MAX) {
    Digests digests;
    std::size_t row = 0;
    scan_messages(mailbox, [&](const Message& m) {
      // Rows count all records, not only those of the id. With rows = 1 the first record is looked
      // at and the second call stops, so at most one digest results.
      if (row++ == rows) return files::ScanStep::kStop;
      if (m.retimsgid() == id) digests.push_back(Message::digest_of(m.image()));
      return files::ScanStep::kContinue;
    });
    return digests;
  }

  // Gives the ids in file order. The scan's result is dropped, so a scan that failed cannot be
  // told from an empty mailbox here.
  Ids ids(const std::string& mailbox) {
    Ids seen;
    scan_messages(mailbox, [&](const Message& m) {
      seen.push_back(m.retimsgid());
      return files::ScanStep::kContinue;
    });
    return seen;
  }

  files::ScratchDir dir_;
};

TEST_F(MailboxTest, InboxName) {
  EXPECT_EQ(inbox_name("ann@x.y"), "sann@x.y");
  EXPECT_EQ(inbox_name("admin"), "sadmin");
  // inbox_name judges the owner before it adds the "s"; judged afterwards, ".." would have become
  // "s..".
  EXPECT_EQ(inbox_name(".."), "");
  EXPECT_EQ(inbox_name("."), "");
}

TEST_F(MailboxTest, AppendToAMissingMailboxCreatesOneRecord) {
  ASSERT_TRUE(append_message("sann@x.y", message(16, "hello")).ok());
  EXPECT_EQ(files::file_bytes("sann@x.y").size(), 389u);
  EXPECT_EQ(files::file_mode("sann@x.y"), 0600u);
  std::string subject;
  EXPECT_TRUE(scan_messages("sann@x.y", [&](const Message& m) {
    subject = m.sub;
    // Stopping after the first record is not a failure: the scan must still return true.
    return files::ScanStep::kStop;
  }));
  EXPECT_EQ(subject, "hello");
}

// The sender types the address in any letter case; the owner's screens use it as registered.
TEST_F(MailboxTest, LetterCaseReachesTheSameFile) {
  fill(inbox_name("Ann@X.Y"), {16});
  fill(inbox_name("ann@x.y"), {17});
  EXPECT_EQ(ids("sANN@x.y"), (Ids{16, 17}));
  EXPECT_TRUE(files::file_exists("sann@x.y"));
  // Holds only on a file system that tells letter cases apart.
  EXPECT_FALSE(files::file_exists("sAnn@X.Y"));
}

TEST_F(MailboxTest, MissingMailboxCannotBeScanned) {
  EXPECT_FALSE(
      scan_messages("sann@x.y", [](const Message&) { return files::ScanStep::kContinue; }));
}

TEST_F(MailboxTest, DeleteById) {
  struct Case {
    const char* what;
    Ids before;
    int id;
    Ids after;
  };
  // Ids are stored in 16 bits. 65536 + 16 would become 16 if the delete cut its argument the same
  // way, yet the record 16 must stay. The id -1 is stored as 0xffff and must read back signed to
  // match.
  const Case cases[] = {
      {"every match", {16, 17, 16}, 16, {17}},      {"the middle one", {16, 17, 16}, 17, {16, 16}},
      {"no match", {16, 17, 16}, 18, {16, 17, 16}}, {"only record", {1}, 1, {}},
      {"beyond 16 bits", {16}, 65536 + 16, {16}},   {"negative id", {-1, 16}, -1, {16}},
  };
  for (const Case& c : cases) {
    // fill appends, so the box of the case before has to go first.
    std::filesystem::remove("box");
    fill("box", c.before);
    // Plants a leftover temporary file holding a valid record. If the rewrite appended to it
    // instead of starting afresh, the record would show up in the result: {17} would read as {17,
    // 17}. Even the cases that delete nothing expect the leftover to be gone.
    files::put_file(kMailboxTemp, bytes(message(c.after.empty() ? 5 : c.after[0])));
    ASSERT_TRUE(delete_messages("box", c.id, listed("box", c.id)).ok()) << c.what;
    EXPECT_EQ(ids("box"), c.after) << c.what;
    EXPECT_EQ(files::file_bytes("box").size(), 389 * c.after.size()) << c.what;
    EXPECT_FALSE(files::file_exists(kMailboxTemp)) << c.what;
  }
}

// The three records of id 16 are equal: of k listed, at most k go.
TEST_F(MailboxTest, DeleteTakesNoMoreEqualRecordsThanTheListingShowed) {
  // Three rows show 16, 17, 16, which makes two digests, so two records go and {17, 16} stays.
  // Nine rows are more than the box has and give all three digests. The result for one row also
  // fixes the order: the earliest equal record goes first.
  const struct {
    std::size_t rows;
    Ids after;
  } cases[] = {{0, {16, 17, 16, 16}}, {1, {17, 16, 16}}, {3, {17, 16}}, {9, {17}}};
  for (const auto& c : cases) {
    std::filesystem::remove("box");
    fill("box", {16, 17, 16, 16});
    ASSERT_TRUE(delete_messages("box", 16, listed("box", 16, c.rows)).ok()) << c.rows;
    EXPECT_EQ(ids("box"), c.after) << "rows listed: " << c.rows;
  }
}

// Another program deleted the listed record and newer mail of the same id took its place: the
// newer mail was never shown, so it stays.
TEST_F(MailboxTest, DeleteKeepsARecordOfTheIdThatTheListingDidNotShow) {
  ASSERT_TRUE(append_message("box", message(16, "old")).ok());
  ASSERT_TRUE(append_message("box", message(1, "welcome")).ok());
  const Digests shown = listed("box", 16);
  ASSERT_TRUE(delete_messages("box", 16, shown).ok());  // the other program's delete
  ASSERT_TRUE(append_message("box", message(16, "new")).ok());
  // The same digests are used a second time. The id matches the new record, but its subject
  // differs and so does its digest, so nothing may go.
  ASSERT_TRUE(delete_messages("box", 16, shown).ok());
  std::vector<std::string> subjects;
  scan_messages("box", [&](const Message& m) {
    subjects.push_back(m.sub);
    return files::ScanStep::kContinue;
  });
  EXPECT_EQ(subjects, (std::vector<std::string>{"welcome", "new"}));
}

// A delete of an id the listing did not show leaves the very file it found: the same inode,
// not touched since an hour ago, and no temporary file was made for it.
TEST_F(MailboxTest, ADeleteThatMatchesNothingChangesNoFile) {
  fill("box", {16, 17});
  // An old time makes any write show up: a file rewritten at once after fill could otherwise carry
  // nearly the same time.
  const auto hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time("box", hour_ago);
  struct stat before {};
  ASSERT_EQ(stat("box", &before), 0);
  // No fault is set; the wrapper is here to count the calls checked below.
  files::FaultyDisk faulty(files::disk());
  files::DiskOverride use(faulty);
  for (int id : {18, 16}) {
    // For 18 the listing finds no record. For 16 the box does hold a record, but no digest is
    // passed, so the id alone must not be enough to delete it.
    const Digests none = id == 18 ? listed("box", id) : Digests{};  // 16: listed, then gone
    ASSERT_TRUE(delete_messages("box", id, none).ok()) << id;
  }
  EXPECT_TRUE(delete_messages("gone", 16, {}).ok());
  struct stat after {};
  ASSERT_EQ(stat("box", &after), 0);
  // A rewrite through a temporary file and a rename would give the name a new inode, even if the
  // bytes were the same.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ids("box"), (Ids{16, 17}));
  EXPECT_FALSE(files::file_exists("gone")) << "a missing mailbox stays missing";
  EXPECT_EQ(faulty.calls(files::Operation::kOpenWrite), 0);
  EXPECT_EQ(faulty.calls(files::Operation::kRename), 0);
  EXPECT_FALSE(files::file_exists(kMailboxTemp));
}

TEST_F(MailboxTest, DeleteDropsAnIncompleteTail) {
  fill("box", {16, 17});
  // The box now has 2 * 389 + 7 = 785 bytes. The rewrite copies whole records only, so one record
  // of 389 bytes is left and the 7 odd bytes are gone.
  files::put_file("box", files::file_bytes("box") + "partial");
  ASSERT_TRUE(delete_messages("box", 16, listed("box", 16)).ok());
  EXPECT_EQ(files::file_bytes("box").size(), 389u);
  EXPECT_EQ(ids("box"), (Ids{17}));
}

TEST_F(MailboxTest, FailedDeleteKeepsTheMailbox) {
  fill("box", {16, 17});
  const std::string old = files::file_bytes("box");
  files::FaultyDisk faulty(files::disk());
  files::DiskOverride use(faulty);
  // Set after fill, whose appends have to succeed. The listing in the next statement only reads,
  // so the failure is left for the write of the temporary file.
  faulty.fail_next(files::Operation::kWrite, files::Fault::kNoSpace);
  EXPECT_EQ(delete_messages("box", 16, listed("box", 16)).message(),
            "could not write the temporary file Tempzj: the disk is full");
  EXPECT_EQ(files::file_bytes("box"), old);
  EXPECT_FALSE(files::file_exists(kMailboxTemp));
}

TEST_F(MailboxTest, RemoveMailbox) {
  fill("ann@x.y", {16});
  // Asked for with a capital letter, so the name must be folded before the file is looked up.
  EXPECT_TRUE(remove_mailbox("Ann@x.y").ok());
  EXPECT_FALSE(files::file_exists("ann@x.y"));
  EXPECT_TRUE(remove_mailbox("ann@x.y").ok()) << "a missing mailbox is passed over";
}

// An address that could leave the directory names no mailbox: nothing is opened or created.
TEST_F(MailboxTest, RefusedMailboxes) {
  std::filesystem::create_directory("sub");
  // One level down, "../box" would land in the directory the test started in, where it can be
  // checked for.
  std::filesystem::current_path("sub");
  for (const std::string& name :
       {std::string("../box"), std::string("a/b"), inbox_name(".."), std::string("..")}) {
    EXPECT_FALSE(append_message(name, message(16)).ok()) << name;
    EXPECT_FALSE(scan_messages(name, [](const Message&) { return files::ScanStep::kContinue; }))
        << name;
    EXPECT_FALSE(delete_messages(name, 16, Digests{Message::digest_of(message(16).image())}).ok())
        << name;
    // Removing a refused name counts as success, unlike the other three operations, which report
    // an error.
    EXPECT_TRUE(remove_mailbox(name).ok()) << name;
    // inbox_name("..") is empty. Put straight into "could not use the mailbox NAME: ...", it would
    // leave a blank before the colon, and that is what the search looks for.
    EXPECT_EQ(append_message(name, message(16)).message().find(" : "), std::string::npos)
        << name << ": a text naming an empty file name";
  }
  EXPECT_FALSE(files::file_exists("s.."));
  EXPECT_FALSE(files::file_exists("../box"));
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

// An address may name one of the program's own files in any letter case; that file is never
// used as a mailbox, so mail never lands among the accounts nor in a rewrite's temporary file.
TEST_F(MailboxTest, TheProgramsOwnFilesAreNoMailboxes) {
  // Known contents, compared at the end of each round: an append, a rewrite or a removal that got
  // through would change them.
  const std::string own_bytes(107, 'a');
  for (const char* name : {"zjmail.txt", "ZJmail.TXT", "remacc.txt", "Tempzj", "tempzj",
                           "zjmail lock", "ZJMAIL Lock", "zjmail removal", "Zjmail whatever"}) {
    files::put_file(name, own_bytes);
    EXPECT_EQ(
        append_message(name, message(16)).message(),
        "could not use the mailbox " + std::string(name) + ": no mailbox file can have that name");
    EXPECT_FALSE(scan_messages(name, [](const Message&) { return files::ScanStep::kContinue; }))
        << name;
    EXPECT_FALSE(delete_messages(name, 16, Digests{Message::digest_of(message(16).image())}).ok())
        << name;
    EXPECT_TRUE(remove_mailbox(name).ok()) << name;
    EXPECT_EQ(files::file_bytes(name), own_bytes) << name;
  }
  // Own names are compared whole and the reserved prefix only at the start, so the "s" in front is
  // enough to make this an ordinary mailbox.
  ASSERT_TRUE(append_message("szjmail.txt", message(16)).ok()) << "an inbox of that address";
}

}  // namespace
}  // namespace rules
