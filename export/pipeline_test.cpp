#include "export/pipeline.h"

#include <gtest/gtest.h>

#include <string>

#include "export/seen_records.h"
#include "testing/faulty_disk.h"
#include "testing/scratch_dir.h"

namespace exporting {
namespace {

constexpr std::size_t kRecord = mail::msg::kImageSize;
const MailboxContext kContext{
    "bob@x.org", Folder::kInbox, Format::kMbox, {2025, 6, 15, 12, 0, 0, 0}};

// `count` records, some undated, and copies of earlier ones far enough back to lie in another
// batch, so that every copy number depends on the batches before.
std::string mailbox_of(std::size_t count) {
  std::string file;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t n = i % 7 == 3 && i > 1500 ? i - 1500 : i;
    std::string record(kRecord, '\0');
    auto put = [&](files::Field field, const std::string& text) {
      record.replace(field.offset, text.size(), text);
    };
    record[0] = static_cast<char>(n & 0xFF);
    record[1] = static_cast<char>(n >> 8 & 0x7F);
    put(mail::msg::kFrmid, "ann@x.org");
    put(mail::msg::kSub, "Subject " + std::to_string(n % 10));
    put(mail::msg::kBody, "From here");
    put(mail::msg::kMdate, n % 11 == 0 ? "Xyz Mar 04 09:05:07 20" : "Tue Mar 04 09:05:07 20");
    file += record;
  }
  return file;
}

// The messages as one writer makes them, one record after another, and the notes of the
// records without a date.
std::string one_by_one(const std::string& mailbox, std::string* notes) {
  MessageWriter writer(kContext);
  SeenRecords seen(0);
  OutBuffer out;
  for (std::size_t at = 0; at < mailbox.size(); at += kRecord) {
    const auto image =
        std::span(reinterpret_cast<const std::uint8_t*>(mailbox.data()) + at, kRecord)
            .first<kRecord>();
    const std::uint64_t hash = record_hash(image);
    if (!writer.append(out, image, {hash, seen.copy_of(hash)}))
      *notes += "zjmail: export: box record " + std::to_string(at / kRecord + 1) +
                ": the date cannot be read; no Date:\n";
  }
  return std::string(out.view());
}

base::Status run(std::uint64_t records, unsigned threads, const std::string& to) {
  std::unique_ptr<files::ReadFile> file;
  EXPECT_TRUE(files::disk().open_read("box", &file).ok());
  std::unique_ptr<Output> out;
  EXPECT_TRUE(open_mbox(to, Existing::kReplace, &out).ok());
  ExportJob job{file.get(), records, "box", kContext, out.get(), threads};
  return export_records(job);
}

TEST(ExportPipeline, EveryThreadCountWritesWhatOneWriterWrites) {
  files::ScratchDir dir;
  const std::size_t count = 5000;  // batches of several sizes, the last one short
  const std::string mailbox = mailbox_of(count);
  files::put_file("box", mailbox);
  std::string expected_notes;
  const std::string expected = one_by_one(mailbox, &expected_notes);
  for (const unsigned threads : {1u, 2u, 4u, 7u}) {
    const std::string out = "out" + std::to_string(threads);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(run(count, threads, out).ok());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected_notes) << threads << " threads";
    EXPECT_TRUE(files::file_bytes(out) == expected) << threads << " threads";
  }
}

TEST(ExportPipeline, AReadThatFailsStopsEveryThreadAndSaysWhy) {
  files::ScratchDir dir;
  files::put_file("box", mailbox_of(5000));
  files::FaultyDisk faulty(files::disk());
  files::DiskOverride use(faulty);
  for (const unsigned threads : {1u, 4u}) {
    faulty.fail_next(files::Operation::kRead, files::Fault::kIoError, 3);
    testing::internal::CaptureStderr();
    base::Status failed = run(5000, threads, "out");
    testing::internal::GetCapturedStderr();
    // The disk's reason after what failed.
    EXPECT_TRUE(failed.message().starts_with("could not read the mailbox box: "))
        << failed.message();
  }
  // Fewer records in the file than the export was told.
  testing::internal::CaptureStderr();
  base::Status short_file = run(6000, 4, "out");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(short_file.message(), "the mailbox box ended sooner than it was long");
}

}  // namespace
}  // namespace exporting
