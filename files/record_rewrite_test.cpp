// Rewriting, removing, and names that name no file.

#include <gtest/gtest.h>

#include "files/record_file.h"
#include "testing/record_fixture.h"

namespace files {
namespace {

// The checks show records of five bytes, so "box" holds a, b, c, b, d. Dropping b must take out
// both the second and the fourth record, and a, c and d close up in the order they had.
TEST_F(RecordFileTest, RewriteKeepsTheOtherRecordsInOrder) {
  put_file("box", "aaaaabbbbbcccccbbbbbddddd");
  ASSERT_TRUE(drop("b").ok());
  EXPECT_EQ(file_bytes("box"), "aaaaacccccddddd");
  EXPECT_FALSE(file_exists("tmp"));
}

// The temporary file must be flushed and renamed over the old file, which is never deleted.
TEST_F(RecordFileTest, RewriteFlushesAndRenamesWithoutDeleting) {
  put_file("box", "aaaaabbbbb");
  ASSERT_TRUE(drop("a").ok());
  // These are exact counts, not minimums. They say how often each step ran, not in which order.
  EXPECT_EQ(faulty_.calls(Operation::kSync), 1);
  EXPECT_EQ(faulty_.calls(Operation::kRename), 1);
  EXPECT_EQ(faulty_.calls(Operation::kSyncDir), 1);
  EXPECT_EQ(faulty_.calls(Operation::kRemove), 0);
}

TEST_F(RecordFileTest, RewriteEdgeCases) {
  struct Case {
    const char* what;
    // No value means that "box" does not exist when the rewrite starts, which is a different start
    // from a file of no bytes.
    std::optional<std::string> file;
    std::string dropped;
    std::string left;
  };
  const Case cases[] = {
      {"missing file becomes empty", std::nullopt, "a", ""},
      {"nothing matches", "aaaaabbbbb", "z", "aaaaabbbbb"},
      {"only record", "aaaaa", "a", ""},
      {"incomplete tail dropped", "aaaaabbbbbcc", "z", "aaaaabbbbb"},
      {"every match dropped", "aaaaabbbbbaaaaa", "a", "bbbbb"},
  };
  for (const Case& c : cases) {
    // The cases share one directory, so the result of the case before is cleared first. Otherwise
    // a case without a file would start from that result wherever it stood in the table.
    std::filesystem::remove("box");
    if (c.file) put_file("box", *c.file);
    put_file("tmp", "stale");  // a leftover temporary file must contribute nothing
    // The leftover file gets mode 0740, so the check for 0600 below fails if the rewrite fills
    // this file and keeps its mode.
    std::filesystem::permissions(
        "tmp", std::filesystem::perms::owner_all | std::filesystem::perms::group_read);
    ASSERT_TRUE(drop(c.dropped).ok()) << c.what;
    EXPECT_EQ(file_bytes("box"), c.left) << c.what;
    EXPECT_EQ(file_mode("box"), 0600u) << c.what;
    EXPECT_FALSE(file_exists("tmp")) << c.what;
  }
}

// Each pass makes one step fail, up to and including the rename. The stale "tmp" must be gone
// afterwards even when "box" itself could not be opened for reading.
TEST_F(RecordFileTest, FailedRewriteLeavesTheFileAsItWas) {
  struct Case {
    Operation operation;
    Fault fault;
    const char* told;
  };
  const Case cases[] = {
      {Operation::kOpenRead, Fault::kIoError,
       "could not open the file box: the disk could not be read or written"},
      {Operation::kOpenWrite, Fault::kIoError, "could not create the temporary file tmp"},
      {Operation::kRead, Fault::kIoError, "could not read the file box"},
      {Operation::kWrite, Fault::kNoSpace,
       "could not write the temporary file tmp: the disk is full"},
      {Operation::kWrite, Fault::kShortWrite, "could not write the temporary file tmp"},
      {Operation::kSync, Fault::kIoError, "could not flush the temporary file tmp to disk"},
      {Operation::kRename, Fault::kIoError, "could not rename the temporary file tmp to box"},
  };
  // The last three bytes are an incomplete record, which a successful rewrite would drop.
  // Comparing the bytes therefore shows that a failed one did not even trim the tail.
  const std::string old = "aaaaabbbbbccc";
  for (const Case& c : cases) {
    put_file("box", old);
    put_file("tmp", "stale");
    faulty_.fail_next(c.operation, c.fault);
    Status status = drop("a");
    EXPECT_FALSE(status.ok()) << c.told;
    // The text is looked for inside the message, because some of the cases give only its beginning
    // and leave out the cause.
    EXPECT_NE(status.message().find(c.told), std::string::npos) << status.message();
    EXPECT_EQ(file_bytes("box"), old) << c.told;
    EXPECT_FALSE(file_exists("tmp")) << c.told;
  }
}

TEST_F(RecordFileTest, TemporaryFileThatCannotBeRemovedIsToldToo) {
  put_file("box", "aaaaa");
  // Two faults are armed together: the rename fails, and then so does the removal of the temporary
  // file that follows it. The message must tell of the second failure as well.
  faulty_.fail_next(Operation::kRename);
  faulty_.fail_next(Operation::kRemove);
  Status status = drop("a");
  EXPECT_NE(status.message().find("the temporary file tmp could not be removed either"),
            std::string::npos)
      << status.message();
  EXPECT_EQ(file_bytes("box"), "aaaaa");
}

// Once renamed, the new file is in place: a failed directory flush does not undo the work.
TEST_F(RecordFileTest, FailedDirectoryFlushAfterTheRenameIsNotAFailure) {
  put_file("box", "aaaaabbbbb");
  faulty_.fail_next(Operation::kSyncDir);
  EXPECT_TRUE(drop("a").ok());
  // The armed fault must have been used up. Without this check the test would also pass if the
  // directory were not flushed at all.
  EXPECT_FALSE(faulty_.pending(Operation::kSyncDir));
  EXPECT_EQ(file_bytes("box"), "bbbbb");
}

TEST_F(RecordFileTest, RemoveFile) {
  put_file("box", "aaaaa");
  EXPECT_TRUE(remove_file("box").ok());
  EXPECT_FALSE(file_exists("box"));
  EXPECT_TRUE(remove_file("box").ok()) << "a missing file is not an error";

  put_file("box", "aaaaa");
  // Unlike a missing file, a removal that fails on an existing file is an error, and the file
  // stays.
  faulty_.fail_next(Operation::kRemove);
  EXPECT_EQ(remove_file("box").message(),
            "could not remove the file box: the disk could not be read or written");
  EXPECT_TRUE(file_exists("box"));
}

// A refused name reaches no file: nothing is opened, created, renamed or removed.
TEST_F(RecordFileTest, RefusedNamesAreNeverOpened) {
  using namespace std::string_literals;
  // From inside "sub" the name "../box" leads to a file that exists, so an empty result for it
  // comes from the refusal and not from a missing file.
  std::filesystem::create_directory("sub");
  std::filesystem::current_path("sub");
  put_file("../box", "aaaaa");
  // The s suffix keeps the whole length: "a\0b"s has three characters, while a plain literal
  // turned into a string would end at the zero and test the name "a".
  for (const std::string& name : {""s, "."s, ".."s, "../box"s, "a\0b"s}) {
    EXPECT_EQ(read_all(name), std::nullopt) << name;
    EXPECT_FALSE(append_record(name, bytes_of("bbbbb")).ok()) << name;
    EXPECT_FALSE(drop("a", name).ok()) << name;
    // Here the refused name is the second one, beside an acceptable first. The call must fail
    // before it opens "box" too, or the count of read opens below would not be 0.
    EXPECT_FALSE(rewrite_records("box", name, kSize, [](auto) { return true; }).ok()) << name;
    // Removing a refused name succeeds, as it does for a missing file. The count of removals below
    // shows that none was tried.
    EXPECT_TRUE(remove_file(name).ok()) << name;
  }
  for (Operation op : {Operation::kOpenRead, Operation::kOpenAppend, Operation::kOpenWrite,
                       Operation::kRename, Operation::kRemove}) {
    EXPECT_EQ(faulty_.calls(op), 0) << static_cast<int>(op);
  }
  EXPECT_EQ(file_bytes("../box"), "aaaaa");
  EXPECT_EQ(append_record("../box", bytes_of("bbbbb")).message(),
            "could not use the file ../box: the name names no file of the current directory");
}

}  // namespace
}  // namespace files
