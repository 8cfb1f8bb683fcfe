// A folder another computer changes: a name this one still leads to the file that a rename
// there replaced, and handles that went stale. Nothing confirmed may go to a file no one reads,
// and no rewrite may start from such a file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "files/dir_lock.h"
#include "testing/record_fixture.h"

namespace files {
namespace {

using Records = std::vector<std::string>;

TEST_F(RecordFileTest, AnAppendGoesToTheFileTheNameLeadsToNow) {
  put_file("box", "aaaaabbbbb");
  put_file("replaced", "aaaaa");  // the file "box" was before the other computer's rewrite
  faulty_.lead_to("box", "replaced");
  ASSERT_TRUE(append_record("box", bytes_of("ccccc")).ok());
  EXPECT_EQ(read_all("box"), (Records{"aaaaa", "bbbbb", "ccccc"}));
  EXPECT_EQ(read_all("replaced"), (Records{"aaaaa"}));
}

TEST_F(RecordFileTest, ARewriteStartsFromTheFileTheNameLeadsToNow) {
  put_file("box", "aaaaabbbbbccccc");
  put_file("replaced", "aaaaabbbbb");  // before "ccccc" was appended on the other computer
  faulty_.lead_to("box", "replaced");
  ASSERT_TRUE(drop("a").ok());
  EXPECT_EQ(read_all("box"), (Records{"bbbbb", "ccccc"}));
}

// The client still serves the length and pages it had before the other computer appended.
TEST_F(RecordFileTest, ARewriteReadsPastTheClientsOldCopy) {
  put_file("box", "aaaaabbbbbccccc");
  put_file("old copy", "aaaaabbbbb");
  faulty_.keep_cached("box", "old copy");
  ASSERT_TRUE(drop("a").ok());
  faulty_.keep_cached("", "");
  EXPECT_EQ(read_all("box"), (Records{"bbbbb", "ccccc"}));
}

// So does every scan: what it finds decides, under the lock, whether an address is taken.
TEST_F(RecordFileTest, AScanReadsPastTheClientsOldCopy) {
  put_file("box", "aaaaabbbbbccccc");
  put_file("old copy", "aaaaabbbbb");
  faulty_.keep_cached("box", "old copy");
  EXPECT_EQ(read_all("box"), (Records{"aaaaa", "bbbbb", "ccccc"}));
  std::size_t bytes = 0;
  ASSERT_TRUE(scan_record_blocks("box", kSize, [&](auto records) {
                bytes += records.size();
                return ScanStep::kContinue;
              }).ok());
  EXPECT_EQ(bytes, 15u);
}

TEST_F(RecordFileTest, ANameThatKeepsLeadingElsewhereFailsWithNothingWritten) {
  put_file("box", "aaaaa");
  put_file("replaced", "aaaaa");
  faulty_.lead_to("box", "replaced", 100);
  const Status appended = append_record("box", bytes_of("bbbbb"));
  EXPECT_FALSE(appended.ok());
  EXPECT_NE(appended.message().find("replaced"), std::string::npos) << appended.message();
  EXPECT_EQ(read_all("box"), (Records{"aaaaa"}));
  EXPECT_EQ(read_all("replaced"), (Records{"aaaaa"}));
}

// One stale handle anywhere: the files are opened again and the work done once, whole.
TEST_F(RecordFileTest, AStaleHandleIsOpenedAgainOnce) {
  const Operation cases[] = {Operation::kLockDir, Operation::kOpenAppend, Operation::kSize,
                             Operation::kWrite, Operation::kSync};
  for (const Operation op : cases) {
    put_file("box", "aaaaa");
    faulty_.fail_next(op, Fault::kStale);
    const int before = faulty_.calls(op);
    EXPECT_TRUE(append_record("box", bytes_of("bbbbb")).ok()) << static_cast<int>(op);
    EXPECT_EQ(faulty_.calls(op) - before, 2) << static_cast<int>(op);
    EXPECT_EQ(read_all("box"), (Records{"aaaaa", "bbbbb"})) << static_cast<int>(op);
  }
}

// The client holds the name as missing though the folder lists it (another computer's rename
// since): an open that finds nothing is tried again, never taken for a file that is not there.
TEST_F(RecordFileTest, AFileTheFolderListsIsOpenedAgainWhenAnOpenFindsNothing) {
  struct Case {
    const char* what;
    Operation open;
    std::function<Status()> work;
    Records after;
  };
  const Case cases[] = {
      {"rewrite", Operation::kOpenRead, [this] { return drop("a"); }, {"bbbbb"}},
      {"append",
       Operation::kOpenAppend,
       [] { return append_record("box", bytes_of("ccccc")); },
       {"aaaaa", "bbbbb", "ccccc"}},
  };
  for (const Case& c : cases) {
    put_file("box", "aaaaabbbbb");
    faulty_.fail_next(c.open, Fault::kNotFound);
    const int before = faulty_.calls(c.open);
    const Status done = c.work();
    EXPECT_TRUE(done.ok()) << c.what << ": " << done.message();
    EXPECT_EQ(faulty_.calls(c.open) - before, 2) << c.what;
    EXPECT_EQ(read_all("box"), c.after) << c.what;
  }
}

TEST_F(RecordFileTest, ARewriteOfAListedFileThatNeverOpensFailsWithTheFileKept) {
  put_file("box", "aaaaabbbbb");
  faulty_.lead_to("box", "nowhere", 100);  // every open of "box" finds nothing
  const Status dropped = drop("a");
  faulty_.lead_to("", "", 0);
  EXPECT_FALSE(dropped.ok());
  EXPECT_NE(dropped.message().find("lists the file"), std::string::npos) << dropped.message();
  EXPECT_EQ(read_all("box"), (Records{"aaaaa", "bbbbb"}));
  EXPECT_FALSE(std::filesystem::exists("tmp"));
}

TEST_F(RecordFileTest, ARewriteOfAFileTheFolderDoesNotListMakesAnEmptyOne) {
  ASSERT_TRUE(drop("a").ok());
  EXPECT_EQ(read_all("box"), Records{});
}

// An append whose flush fails cuts the file back to the length it had under the lock: that of
// the file the name leads to now, never of the one a rename replaced, which would cut records
// another computer appended.
TEST_F(RecordFileTest, ATakeBackCutsTheFileTheNameLeadsToNowToItsOwnLength) {
  put_file("box", "aaaaabbbbbccccc");
  put_file("replaced", "aaaaa");
  faulty_.lead_to("box", "replaced");
  faulty_.fail_next(Operation::kSync);
  EXPECT_FALSE(append_record("box", bytes_of("ddddd")).ok());
  EXPECT_EQ(read_all("box"), (Records{"aaaaa", "bbbbb", "ccccc"}));
  EXPECT_EQ(read_all("replaced"), (Records{"aaaaa"}));
}

TEST_F(RecordFileTest, AScanOpensAStaleNameAgainOnce) {
  put_file("box", "aaaaabbbbb");
  faulty_.fail_next(Operation::kOpenRead, Fault::kStale);
  EXPECT_EQ(read_all("box"), (Records{"aaaaa", "bbbbb"}));
  EXPECT_EQ(faulty_.calls(Operation::kOpenRead), 2);
}

TEST_F(RecordFileTest, AHandleStaleAgainAfterTheRetryIsAFailureWithTheFileKept) {
  put_file("box", "aaaaabbbbb");
  faulty_.fail_next(Operation::kOpenRead, Fault::kStale);
  faulty_.fail_next(Operation::kRename, Fault::kStale);
  const Status dropped = drop("a");
  EXPECT_FALSE(dropped.ok());
  EXPECT_NE(dropped.message().find("not reachable"), std::string::npos) << dropped.message();
  EXPECT_EQ(read_all("box"), (Records{"aaaaa", "bbbbb"}));
  EXPECT_FALSE(std::filesystem::exists("tmp"));
}

TEST_F(RecordFileTest, TheWaitForTheLockIsTheOneInForce) {
  std::unique_ptr<DirLock> held;
  ASSERT_TRUE(lock_posix_dir(LockSet::whole(), &held, std::chrono::seconds(1)).ok());
  const auto before = lock_patience();
  set_lock_patience(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  const Status appended = append_record("box", bytes_of("aaaaa"));
  const auto waited = std::chrono::steady_clock::now() - start;
  set_lock_patience(before);
  EXPECT_NE(appended.message().find("the folder is busy"), std::string::npos) << appended.message();
  // Well short of the 30 s a wait of the default would take.
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_EQ(read_all("box"), std::nullopt);
}

}  // namespace
}  // namespace files
