#include "files/record_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/record_fixture.h"

namespace files {
namespace {

TEST_F(RecordFileTest, ReadDeliversWholeRecordsOnly) {
  using Records = std::vector<std::string>;
  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::optional<Records> records;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, std::nullopt},
      {"empty file", "", Records{}},
      {"one record", "aaaaa", Records{"aaaaa"}},
      {"short tail ignored", "aaaaabbbbbcc", Records{"aaaaa", "bbbbb"}},
      {"tail alone", "cccc", Records{}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("box");
    if (c.file) put_file("box", *c.file);
    EXPECT_EQ(read_all("box"), c.records) << c.what;
  }
}

TEST_F(RecordFileTest, ReadStopsWhenTheVisitorSaysSo) {
  put_file("box", "aaaaabbbbbccccc");
  int visits = 0;
  EXPECT_TRUE(read_records("box", kSize, [&](auto) {
    ++visits;
    return visits == 2 ? ScanStep::kStop : ScanStep::kContinue;
  }));
  EXPECT_EQ(visits, 2);
}

// Records of an odd size straddle the block boundaries; each must still arrive whole, in order,
// and the file must be read in a few large reads.
TEST_F(RecordFileTest, ReadsLargeFilesInBlocks) {
  constexpr std::size_t kRecord = 389;
  constexpr int kCount = 1000;
  std::string file;
  for (int i = 0; i < kCount; ++i) file += std::string(kRecord, static_cast<char>(i % 251));
  put_file("box", file);
  int index = 0;
  bool intact = true;
  ASSERT_TRUE(read_records("box", kRecord, [&](auto record) {
    intact = intact && text_of(record) == std::string(kRecord, static_cast<char>(index % 251));
    ++index;
    return ScanStep::kContinue;
  }));
  EXPECT_EQ(index, kCount);
  EXPECT_TRUE(intact);
  EXPECT_LE(faulty_.calls(Operation::kRead), 10);
}

// A scan that keeps its file reads the same records again whatever other programs did to the
// name meanwhile: more mail appended, the file rewritten without a record, the file removed
// and made anew.
TEST_F(RecordFileTest, AKeptFileHandsOverTheRecordsItWasScannedWith) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::uint64_t records;  // asked for again
    std::vector<std::string> again;
  };
  const Case cases[] = {
      {"nothing", [] {}, 2, {"aaaaabbbbb"}},
      {"a record appended",
       [] { ASSERT_TRUE(append_record("box", bytes_of("ccccc")).ok()); },
       2,
       {"aaaaabbbbb"}},
      {"the first record dropped by a rewrite",
       [this] { ASSERT_TRUE(drop("a").ok()); },
       2,
       {"aaaaabbbbb"}},
      {"removed, then made anew",
       [] {
         ASSERT_TRUE(remove_file("box").ok());
         ASSERT_TRUE(append_record("box", bytes_of("zzzzz")).ok());
       },
       2,
       {"aaaaabbbbb"}},
      {"fewer asked for", [] {}, 1, {"aaaaa"}},
      {"more asked for than were there", [] {}, 5, {"aaaaabbbbb"}},
  };
  for (const Case& c : cases) {
    put_file("box", "aaaaabbbbbcc");  // an incomplete record at the end, seen by no reader
    std::unique_ptr<KeptRecords> kept;
    std::string scanned;
    ASSERT_TRUE(read_record_blocks(
        "box", kSize,
        [&](auto records) {
          scanned += text_of(records);
          return ScanStep::kContinue;
        },
        &kept))
        << c.what;
    ASSERT_EQ(scanned, "aaaaabbbbb") << c.what;
    ASSERT_TRUE(kept) << c.what;
    c.meanwhile();
    std::vector<std::string> again;
    ASSERT_TRUE(kept->read_again(c.records,
                                 [&](auto records) {
                                   again.push_back(text_of(records));
                                   return ScanStep::kContinue;
                                 })
                    .ok())
        << c.what;
    EXPECT_EQ(again, c.again) << c.what;
  }
}

TEST_F(RecordFileTest, AKeptFileThatCannotBeReadAgainSaysSo) {
  put_file("box", "aaaaabbbbb");
  std::unique_ptr<KeptRecords> kept;
  ASSERT_TRUE(read_record_blocks(
      "box", kSize, [](auto) { return ScanStep::kContinue; }, &kept));
  faulty_.fail_next(Operation::kRead);
  const Status again = kept->read_again(2, [](auto) { return ScanStep::kContinue; });
  EXPECT_NE(again.message().find("could not read the file box"), std::string::npos)
      << again.message();
}

TEST_F(RecordFileTest, AppendCreatesAnOwnerOnlyFileAndAddsAtTheEnd) {
  ASSERT_TRUE(append_record("box", bytes_of("aaaaa")).ok());
  ASSERT_TRUE(append_record("box", bytes_of("bbbbb")).ok());
  EXPECT_EQ(file_bytes("box"), "aaaaabbbbb");
  EXPECT_EQ(file_mode("box"), 0600u);
}

TEST_F(RecordFileTest, AppendCutsOffAnIncompleteRecordFirst) {
  put_file("box", "aaaaabb");
  ASSERT_TRUE(append_record("box", bytes_of("ccccc")).ok());
  EXPECT_EQ(file_bytes("box"), "aaaaaccccc");
}

TEST_F(RecordFileTest, FailedAppendLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    Operation operation;
    Fault fault;
    const char* told;
  };
  const Case cases[] = {
      {"open", Operation::kOpenAppend, Fault::kIoError, "could not open the file box"},
      {"size", Operation::kSize, Fault::kIoError, "could not find the length of the file box"},
      {"cut", Operation::kTruncate, Fault::kIoError, "could not cut the incomplete record off"},
      {"no space", Operation::kWrite, Fault::kNoSpace, "could not write a record to the file box"},
      {"short write", Operation::kWrite, Fault::kShortWrite, "the disk is full"},
      {"flush", Operation::kSync, Fault::kIoError, "could not flush the file box to disk"},
  };
  for (const Case& c : cases) {
    put_file("box", "aaaaabb");
    faulty_.fail_next(c.operation, c.fault);
    Status status = append_record("box", bytes_of("ccccc"));
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_NE(status.message().find(c.told), std::string::npos)
        << c.what << ": " << status.message();
    // Once the incomplete record is cut off, a failure leaves the whole records alone.
    const bool cut = c.operation == Operation::kWrite || c.operation == Operation::kSync;
    EXPECT_EQ(file_bytes("box"), cut ? "aaaaa" : "aaaaabb") << c.what;
  }
}

// An empty file left by a failed first append would be an account file or a mailbox that
// exists; a file that was there before stays, however empty.
TEST_F(RecordFileTest, AFailedFirstAppendLeavesNoFileBehind) {
  for (const bool existed : {false, true}) {
    for (const Fault fault : {Fault::kNoSpace, Fault::kShortWrite}) {
      std::filesystem::remove("box");
      if (existed) put_file("box", "");
      faulty_.fail_next(Operation::kWrite, fault);
      EXPECT_FALSE(append_record("box", bytes_of("aaaaa")).ok());
      EXPECT_EQ(file_exists("box"), existed) << existed;
      EXPECT_EQ(file_bytes("box"), "");
    }
  }
  faulty_.fail_next(Operation::kSync);
  EXPECT_FALSE(append_record("box2", bytes_of("aaaaa")).ok());
  EXPECT_FALSE(file_exists("box2"));
}

// A missing file is an empty one; a file that is there but cannot be read is not.
TEST_F(RecordFileTest, AScanTellsAMissingFileFromOneThatCannotBeRead) {
  const auto scan = [](const std::string& name) {
    return scan_record_blocks(name, kSize, [](auto) { return ScanStep::kContinue; });
  };
  EXPECT_TRUE(scan("box").is_not_found());
  std::filesystem::create_symlink("elsewhere", "box");
  EXPECT_EQ(scan("box").message(), "could not open the file box: the name is a link, not a file");
  std::filesystem::remove("box");
  put_file("box", "aaaaabbbbb");
  EXPECT_TRUE(scan("box").ok());
  faulty_.fail_next(Operation::kRead);
  EXPECT_EQ(scan("box").message(),
            "could not read the file box: " + fault_status(Fault::kIoError).message());
  EXPECT_FALSE(scan("..").ok() || scan("..").is_not_found());
}

// What decides is the flush: a close that fails after it lost nothing, and a caller told of a
// failure would do the work again (a message delivered twice, an account saved twice).
TEST_F(RecordFileTest, ACloseThatFailsAfterTheFlushIsNoFailure) {
  struct Case {
    const char* what;
    std::function<Status()> work;
    const char* closed;  // the file whose close fails
    const char* left;    // the box afterwards
  };
  const Case cases[] = {
      {"append", [] { return append_record("box", bytes_of("ccccc")); }, "box", "aaaaabbbbbccccc"},
      {"rewrite", [this] { return drop("a"); }, "tmp", "bbbbb"},
      {"whole file", [] { return write_whole_file("box", bytes_of("ddddd")); }, "box", "ddddd"},
  };
  for (const Case& c : cases) {
    put_file("box", "aaaaabbbbb");
    faulty_.fail_next(Operation::kClose);
    testing::internal::CaptureStderr();
    Status status = c.work();
    const std::string noted = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.message();
    EXPECT_FALSE(faulty_.pending(Operation::kClose)) << c.what;
    EXPECT_EQ(file_bytes("box"), c.left) << c.what;
    EXPECT_FALSE(file_exists("tmp")) << c.what;
    EXPECT_EQ(noted, "zjmail: the file " + std::string(c.closed) +
                         " was flushed to disk and is kept, but closing it failed: " +
                         fault_status(Fault::kIoError).message() + "\n")
        << c.what;
  }
}

// A short write whose taking back fails too leaves part of a record; the next append must
// start on a record boundary all the same.
TEST_F(RecordFileTest, AppendAfterAPartialRecordKeepsTheNewRecordReadable) {
  put_file("box", "aaaaa");
  faulty_.fail_next(Operation::kWrite, Fault::kShortWrite);
  faulty_.fail_next(Operation::kTruncate);
  Status status = append_record("box", bytes_of("bbbbb"));
  EXPECT_NE(status.message().find("could not be taken back"), std::string::npos)
      << status.message();
  ASSERT_EQ(file_bytes("box"), "aaaaabb");
  ASSERT_TRUE(append_record("box", bytes_of("ccccc")).ok());
  EXPECT_EQ(read_all("box"), (std::vector<std::string>{"aaaaa", "ccccc"}));
}

}  // namespace
}  // namespace files
