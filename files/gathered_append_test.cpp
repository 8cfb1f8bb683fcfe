#include "files/gathered_append.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/record_fixture.h"

namespace files {
namespace {

using std::chrono::milliseconds;

// The first append's flush is held; `others` more appends then wait for it, and go on once
// it is let go. Each thread's outcome is kept, the first's at [0].
class GatheredAppendTest : public RecordFileTest {
 protected:
  void append_while_first_is_held(
      int others, const std::function<void()>& while_held = [] {}) {
    outcomes_.assign(others + 1, Status::success());
    faulty_.hold_next(Operation::kSync);
    threads_.emplace_back([this] { outcomes_[0] = append("r0000"); });
    ASSERT_TRUE(faulty_.wait_until_held(milliseconds(10'000)));
    for (int t = 1; t <= others; ++t) {
      threads_.emplace_back([this, t] {
        outcomes_[t] = append("r000" + std::to_string(t));  // fewer than 10 others
      });
    }
    for (int tries = 0; gathered_waiting("box") < std::size_t(others) && tries < 10'000; ++tries)
      std::this_thread::sleep_for(milliseconds(1));
    ASSERT_EQ(gathered_waiting("box"), std::size_t(others));
    while_held();
    faulty_.release_held();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // Records of two kinds, by their last digit being even or odd.
  Status append(const std::string& record) {
    const std::string kind = (record.back() - '0') % 2 == 0 ? "even" : "odd";
    const std::function<Status()> of_kind = [&] { return kind_check_(kind); };
    return append_gathered({"box", ranges_, {kind, of_kind}, check_}, bytes_of(record));
  }

  std::vector<std::string> sorted_records() {
    std::vector<std::string> records = read_all("box").value_or(std::vector<std::string>{});
    std::sort(records.begin(), records.end());
    return records;
  }

  const LockSet ranges_{"box"};
  AppendCheck check_ = [](std::uint64_t) { return Status::success(); };
  std::function<Status(const std::string&)> kind_check_ = [](const std::string&) {
    return Status::success();
  };
  std::vector<Status> outcomes_;
  std::vector<std::thread> threads_;
};

TEST_F(GatheredAppendTest, WhatWaitsForOneFlushGoesInOneWriteAndOneFlush) {
  append_while_first_is_held(8);
  for (const Status& s : outcomes_) EXPECT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(sorted_records(), (std::vector<std::string>{"r0000", "r0001", "r0002", "r0003", "r0004",
                                                        "r0005", "r0006", "r0007", "r0008"}));
  EXPECT_EQ(faulty_.calls(Operation::kWrite), 2);
  EXPECT_EQ(faulty_.calls(Operation::kSync), 2);
  EXPECT_EQ(gathered_waiting("box"), 0u);
}

TEST_F(GatheredAppendTest, AFailedFlushOfTheGatheredWriteTellsEachOfThemAndKeepsNone) {
  append_while_first_is_held(4, [&] { faulty_.fail_next(Operation::kSync, Fault::kIoError, 1); });
  EXPECT_TRUE(outcomes_[0].ok()) << outcomes_[0].message();
  for (int t = 1; t <= 4; ++t) {
    EXPECT_NE(outcomes_[t].message().find("could not flush the file box"), std::string::npos)
        << outcomes_[t].message();
  }
  EXPECT_EQ(read_all("box"), (std::vector<std::string>{"r0000"}));
}

// Each record's check is asked with what the records before it in the write add: a limit on
// the file's size lets in those that fit, and tells the others, as one append at a time would.
TEST_F(GatheredAppendTest, EachRecordIsCheckedWithWhatGoesAheadOfItInTheWrite) {
  check_ = [](std::uint64_t bytes_ahead) {
    std::error_code ignored;
    const auto size = std::filesystem::file_size("box", ignored);
    return (ignored ? 0 : size) + bytes_ahead + kSize > 3 * kSize ? Status::error("full")
                                                                  : Status::success();
  };
  append_while_first_is_held(4);
  const int written = static_cast<int>(
      std::count_if(outcomes_.begin(), outcomes_.end(), [](const Status& s) { return s.ok(); }));
  EXPECT_EQ(written, 3);
  for (const Status& s : outcomes_) EXPECT_TRUE(s.ok() || s.message() == "full") << s.message();
  EXPECT_EQ(read_all("box").value_or(std::vector<std::string>{}).size(), 3u);
  EXPECT_EQ(faulty_.calls(Operation::kSync), 2);
}

// A check that says the same for every record of a kind is asked once a write for each kind:
// the owner of a mailbox looked for once, however many messages to it the write holds.
TEST_F(GatheredAppendTest, AKindsCheckIsAskedOnceAWriteAndToldToEachOfItsRecords) {
  std::mutex asked_mutex;
  std::vector<std::string> asked;
  kind_check_ = [&](const std::string& kind) {
    const std::lock_guard hold(asked_mutex);
    asked.push_back(kind);
    return kind == "odd" && asked.size() > 1 ? Status::error("odd ones are gone")
                                             : Status::success();
  };
  append_while_first_is_held(6);
  std::sort(asked.begin() + 1, asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"even", "even", "odd"}));
  for (int t = 1; t <= 6; ++t) {
    if (t % 2 == 0)
      EXPECT_TRUE(outcomes_[t].ok()) << outcomes_[t].message();
    else
      EXPECT_EQ(outcomes_[t].message(), "odd ones are gone");
  }
  EXPECT_EQ(sorted_records(), (std::vector<std::string>{"r0000", "r0002", "r0004", "r0006"}));
}

// Threads appending freely, with nothing held: every record is there once, whole.
TEST_F(GatheredAppendTest, ManyThreadsAtOnceLoseNothing) {
  constexpr int kThreads = 8, kEach = 50;
  std::vector<std::string> wanted;
  for (int t = 0; t < kThreads; ++t) {
    threads_.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i)
        EXPECT_TRUE(append(std::string(1, char('a' + t)) + std::to_string(1000 + i)).ok());
    });
    for (int i = 0; i < kEach; ++i)
      wanted.push_back(std::string(1, char('a' + t)) + std::to_string(1000 + i));
  }
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(sorted_records(), wanted);
}

}  // namespace
}  // namespace files
