#include "export/export.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "export/out_buffer.h"
#include "export/present_ids.h"
#include "export/repeated_records.h"
#include "export/seen_records.h"
#include "folder/mail_folder.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace exporting {
namespace {

using files::ScanStep;

constexpr std::size_t kRecord = rules::Message::kImageSize;
// Messages are handed to the output a few hundred kilobytes at a time: writes large enough to
// cost little, a buffer small enough to stay in the cache.
constexpr std::size_t kFlushBytes = 256 * 1024;
// The table of records seen is made for at most this many at first (16 MiB), and grows past
// it: the count comes from the folder, through the helper from another process.
constexpr std::uint64_t kMostRecordsPlanned = 1 << 20;
// Past this many records (a table of 2 MiB) a mailbox that can be read twice is: a first look
// marks the records that may repeat (RepeatedRecords), in a fraction of the table's memory.
// Measured at 10^6 records, the second reading costs less than a table that has outgrown the
// processor's caches, and the cost of a record stays flat from there to 10^7.
constexpr std::uint64_t kMostRecordsInOneLook = 1 << 17;

int refuse(const std::string& why) {
  std::fprintf(stderr, "zjmail: export: %s\n", why.c_str());
  return 2;
}

// The records of one mailbox as messages, in file order, as the folder hands them over.
class Exporter {
 public:
  // `records`: how many the folder says there are; `modified`: when the mailbox last changed,
  // the date of a message whose own cannot be read; `present`: the messages the output holds.
  Exporter(const MailboxContext& context, std::uint64_t records, std::int64_t modified,
           std::string mailbox, const PresentIds& present, Output& out)
      : writer_(context),
        records_(records),
        modified_(modified),
        mailbox_(std::move(mailbox)),
        present_(present),
        out_(out) {}

  // A block of the first look, where the folder offers one: declined (kStop) for a mailbox
  // whose table of records seen stays small.
  ScanStep look(std::span<const std::uint8_t> records) {
    if (records_ <= kMostRecordsInOneLook) return ScanStep::kStop;
    if (!repeated_) repeated_.emplace(records_);
    hash_all(records);
    for (const std::uint64_t hash : hashes_) repeated_->look(hash);
    return ScanStep::kContinue;
  }

  // Every whole record of the block as a message; kStop once the output fails.
  ScanStep block(std::span<const std::uint8_t> records) {
    if (!repeated_ && !seen_)
      seen_.emplace(static_cast<std::size_t>(std::min(records_, kMostRecordsPlanned)));
    looked_ = true;
    hash_all(records);
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
      MessageId id;
      id.hash = hashes_[i];
      id.copy = seen_ ? seen_->copy_of(id.hash) : repeated_->copy_of(id.hash);
      ++record_;
      if (!present_.empty() && present_.contains(id)) {
        ++skipped_;
        continue;
      }
      const auto date = writer_.append(buffer_, image_at(records, i), id);
      if (!date)
        std::fprintf(stderr, "zjmail: export: %s record %llu: the date cannot be read; no Date:\n",
                     mailbox_.c_str(), static_cast<unsigned long long>(record_));
      ends_.push_back({buffer_.size(), date.value_or(modified_)});
      if (buffer_.size() >= kFlushBytes && !flush().ok()) return ScanStep::kStop;
    }
    return ScanStep::kContinue;
  }

  // What is still buffered, then the output closed and flushed.
  Status finish() {
    Status flushed = flush();
    return flushed.ok() ? out_.finish() : flushed;
  }

  const Status& failure() const { return failed_; }
  std::uint64_t added() const { return record_ - skipped_; }
  std::uint64_t skipped() const { return skipped_; }

 private:
  static RecordImage image_at(std::span<const std::uint8_t> records, std::size_t i) {
    return records.subspan(i * kRecord).first<kRecord>();
  }

  // The hashes of the block's whole records, ahead of the rest: the table of those seen, or
  // the filter of the first look, is too large for the cache, so the slot of each is fetched
  // while the next ones are hashed.
  void hash_all(std::span<const std::uint8_t> records) {
    hashes_.resize(records.size() / kRecord);
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
      hashes_[i] = record_hash(image_at(records, i));
      if (seen_)
        seen_->expect(hashes_[i]);
      else if (looked_)
        repeated_->expect_copy(hashes_[i]);
      else
        repeated_->expect(hashes_[i]);
    }
  }

  Status flush() {
    if (!ends_.empty()) failed_ = out_.write(buffer_.view(), ends_);
    buffer_.clear();
    ends_.clear();
    return failed_;
  }

  MessageWriter writer_;
  std::optional<SeenRecords> seen_;          // in one look
  std::optional<RepeatedRecords> repeated_;  // after a first look
  bool looked_ = false;                      // whether the first look is over
  OutBuffer buffer_;
  std::vector<std::uint64_t> hashes_;  // of the block's records, in their order
  std::vector<MessageEnd> ends_;       // where each buffered message ends, and its date
  std::uint64_t records_;              // as many as the folder said there are
  std::int64_t modified_;
  std::string mailbox_;
  const PresentIds& present_;
  Output& out_;
  std::uint64_t record_ = 0;   // counted from 1, for the notes
  std::uint64_t skipped_ = 0;  // records whose message the output holds already
  Status failed_ = Status::success();
};

}  // namespace

int run_export(const ExportRequest& request) {
  std::string error;
  const auto password =
      read_password(request.password, "Password for " + request.address + ": ", &error);
  if (!password) return refuse(error);
  // Through the folder in force: in the shared folder its helper checks the password, with
  // its pause, and hands over the signed-in account's own mailboxes alone.
  folder::MailFolder& folder = folder::current();
  rules::Account record;
  const rules::SignIn who = folder.sign_in(request.address, *password, record, {});
  if (who == rules::SignIn::kUnusable)
    return refuse("the account file cannot be read, so no password can be checked");
  if (who != rules::SignIn::kUser && who != rules::SignIn::kAdministrator)
    return refuse("wrong address or password");
  const std::string owner =
      who == rules::SignIn::kAdministrator ? rules::kAdministratorId : record.reteid();
  const std::string mailbox = request.folder == Folder::kInbox ? rules::inbox_name(owner) : owner;

  // The output is made only once the mailbox is open, so a mailbox that cannot be read leaves
  // no empty OUT behind.
  std::unique_ptr<Output> out;
  std::optional<Exporter> exporter;
  PresentIds present;
  Status opened = Status::success();
  const Status read = folder.read_mailbox_twice(
      mailbox,
      [&](std::int64_t modified, std::uint64_t records) {
        opened = request.format == Format::kMbox
                     ? open_mbox(request.out, request.existing, &out)
                     : open_maildir(request.out, request.existing, &out);
        if (opened.ok() && request.existing == Existing::kAppend)
          opened = out->read_present(&present);
        if (!opened.ok()) return ScanStep::kStop;
        exporter.emplace(MailboxContext{owner, request.folder, request.format,
                                        local_time_of(static_cast<std::time_t>(modified))},
                         records, modified, mailbox, present, *out);
        return ScanStep::kContinue;
      },
      [&](std::span<const std::uint8_t> records) { return exporter->look(records); },
      [&](std::span<const std::uint8_t> records) { return exporter->block(records); });
  Status failed = opened;
  if (failed.ok() && exporter && !exporter->failure().ok()) failed = exporter->failure();
  if (failed.ok()) failed = read;
  if (failed.ok() && !exporter)
    failed = Status::error("the mailbox " + mailbox + " was not opened");
  if (failed.ok()) failed = exporter->finish();
  // Whatever failed once OUT was open, OUT is taken back to what it was.
  if (!failed.ok())
    return refuse(out ? failed.message() + "; " + out->abandon() : failed.message());
  if (request.existing == Existing::kAppend)
    std::fprintf(stderr, "zjmail: export: %s: %llu messages added, %llu already there skipped\n",
                 request.out.c_str(), static_cast<unsigned long long>(exporter->added()),
                 static_cast<unsigned long long>(exporter->skipped()));
  return 0;
}

}  // namespace exporting
