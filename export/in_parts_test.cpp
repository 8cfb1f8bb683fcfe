// An export by several threads writes what one reading in order writes, byte for byte and
// note for note, whatever the number of threads; and a read or a write that fails stops every
// thread with that failure.

#include "export/in_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "testing/record_bytes.h"

namespace exporting {
namespace {

using base::Status;
using testing_support::message_image;

constexpr std::size_t kRecord = rules::Message::kImageSize;

// A mailbox in memory, whose read of one record may fail.
class PartsInMemory : public folder::MailboxParts {
 public:
  explicit PartsInMemory(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t failing = ~std::uint64_t{0};  // the record whose read fails

  std::uint64_t records() const override { return bytes_.size() / kRecord; }
  std::int64_t modified() const override { return 1700000000; }
  Status read(std::uint64_t first, std::span<std::uint8_t> into) override {
    const std::uint64_t last = first + into.size() / kRecord;
    if (failing >= first && failing < last) return Status::error("the disk could not be read");
    std::memcpy(into.data(), bytes_.data() + first * kRecord, into.size());
    return Status::success();
  }

 private:
  std::string bytes_;
};

// An output that keeps what it is given, and may fail one write.
class KeptOutput : public Output {
 public:
  int failing_write = -1;  // counted from 0
  std::string text;
  std::vector<std::int64_t> dates;

  Status write(std::string_view messages, std::span<const MessageEnd> ends) override {
    if (writes_++ == failing_write) return Status::error("the disk is full");
    text += messages;
    for (const MessageEnd& end : ends) dates.push_back(end.date);
    return Status::success();
  }
  Status finish() override { return Status::success(); }
  std::string abandon() override { return ""; }
  Status read_present(PresentIds*) override { return Status::success(); }

 private:
  int writes_ = 0;
};

// Records of a few kinds: identical ones within a part and across parts, dates that cannot
// be read, texts of every length.
std::string mailbox_of(int records) {
  std::string bytes;
  for (int i = 0; i < records; ++i) {
    if (i % 97 == 5) {  // the same message again, near and far
      bytes += message_image(16, "bob@x.org", "ann@x.org", "Again", "The same words");
      continue;
    }
    const std::string date = i % 211 == 7 ? "not a date" : "Tue Mar 04 09:05:07 20";
    bytes += message_image(16 + i % 3000, "bob@x.org", "ann@x.org", "Subject " + std::to_string(i),
                           std::string(static_cast<std::size_t>(i % 200), 'a' + i % 26), date);
  }
  return bytes;
}

// Where two exports part, with what follows there in each: a whole diff of megabytes would
// take the test's memory.
std::string where_they_differ(const std::string& got, const std::string& expected) {
  const auto [a, b] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
  if (a == got.end() && b == expected.end()) return "";
  const auto at = static_cast<std::size_t>(a - got.begin());
  return "they differ at byte " + std::to_string(at) + ": \"" + got.substr(at, 80) +
         "\" where it should be \"" + expected.substr(at, 80) + "\"";
}

struct Written {
  std::string text;
  std::vector<std::int64_t> dates;
  std::string notes;
  ExportCounts counts;
};

MailboxExport job_with(const PresentIds& present, Output& out) {
  return {MailboxContext{"bob@x.org", Folder::kInbox, Format::kMbox, local_time_of(1700000000)},
          "sbob@x.org", 1700000000, &present, &out};
}

// One reading in order, copies told by a count of every hash.
Written in_order(const std::string& bytes, const PresentIds& present) {
  KeptOutput out;
  const MailboxExport job = job_with(present, out);
  MessageWriter writer(job.context);
  std::map<std::uint64_t, std::uint32_t> seen;
  Written w;
  OutBuffer buffer;
  for (std::size_t i = 0; i < bytes.size() / kRecord; ++i) {
    const RecordImage image(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * kRecord,
                            kRecord);
    const MessageId id{record_hash(image), seen[record_hash(image)]++};
    if (present.contains(id)) {
      ++w.counts.skipped;
      continue;
    }
    const auto date = writer.append(buffer, image, id);
    if (!date) w.notes += unreadable_date_note(job.mailbox, i + 1);
    w.dates.push_back(date.value_or(job.modified));
    ++w.counts.added;
  }
  w.text = buffer.view();
  return w;
}

Written in_parts(PartsInMemory& parts, const PresentIds& present, unsigned threads, KeptOutput& out,
                 Status* status) {
  Written w;
  testing::internal::CaptureStderr();
  *status = export_in_parts(parts, job_with(present, out), threads, &w.counts);
  w.notes = testing::internal::GetCapturedStderr();
  w.text = out.text;
  w.dates = out.dates;
  return w;
}

TEST(ExportInParts, WritesWhatOneReadingInOrderWrites) {
  const std::string bytes = mailbox_of(5000);
  PresentIds present;  // an export added to an mbox holding two of them already
  present.add({record_hash(RecordImage(
                   reinterpret_cast<const std::uint8_t*>(bytes.data()) + 5 * kRecord, kRecord)),
               3});
  present.add(
      {record_hash(RecordImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), kRecord)), 0});
  const PresentIds none;
  for (const PresentIds* held : {&none, static_cast<const PresentIds*>(&present)}) {
    const Written expected = in_order(bytes, *held);
    for (const unsigned threads : {1u, 2u, 3u, 4u}) {
      PartsInMemory parts(bytes);
      KeptOutput out;
      Status status = Status::success();
      const Written got = in_parts(parts, *held, threads, out, &status);
      ASSERT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(where_they_differ(got.text, expected.text), "") << threads << " threads";
      EXPECT_EQ(got.dates, expected.dates) << threads << " threads";
      EXPECT_EQ(got.notes, expected.notes) << threads << " threads";
      EXPECT_EQ(got.counts.added, expected.counts.added) << threads << " threads";
      EXPECT_EQ(got.counts.skipped, expected.counts.skipped) << threads << " threads";
    }
  }
  EXPECT_EQ(in_order(bytes, present).counts.skipped, 2u) << "the fixture holds two";
}

TEST(ExportInParts, AnEmptyMailboxWritesNothing) {
  PartsInMemory parts("");
  KeptOutput out;
  Status status = Status::success();
  const Written got = in_parts(parts, PresentIds(), 4, out, &status);
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(got.text, "");
  EXPECT_EQ(got.counts.added, 0u);
}

TEST(ExportInParts, AFailedReadOrWriteStopsEveryThreadWithItsReason) {
  struct Case {
    const char* what;
    std::uint64_t failing_record;
    int failing_write;
    const char* reason;
  };
  const Case cases[] = {
      {"a read of the first look", 0, -1, "the disk could not be read"},
      {"a read far in", 4321, -1, "the disk could not be read"},
      {"the first write", ~std::uint64_t{0}, 0, "the disk is full"},
      {"a later write", ~std::uint64_t{0}, 5, "the disk is full"},
  };
  const std::string bytes = mailbox_of(20000);
  const std::size_t whole = in_order(bytes, PresentIds()).text.size();
  for (const Case& c : cases) {
    for (const unsigned threads : {1u, 4u}) {
      PartsInMemory parts(bytes);
      parts.failing = c.failing_record;
      KeptOutput out;
      out.failing_write = c.failing_write;
      Status status = Status::success();
      const Written got = in_parts(parts, PresentIds(), threads, out, &status);
      EXPECT_FALSE(status.ok()) << c.what;
      EXPECT_EQ(status.message(), c.reason) << c.what;
      EXPECT_LT(got.text.size(), whole) << c.what;
    }
  }
}

}  // namespace
}  // namespace exporting
