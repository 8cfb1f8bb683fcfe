#include "export/in_order.h"

#include <algorithm>
#include <cstdio>

namespace exporting {
namespace {

using base::Status;
using files::ScanStep;

constexpr std::size_t kRecord = rules::Message::kImageSize;
// Messages are handed to the output a few hundred kilobytes at a time: writes large enough to
// cost little, a buffer small enough to stay in the cache.
constexpr std::size_t kFlushBytes = 256 * 1024;
// The table of records seen is made for at most this many at first (16 MiB), and grows past
// it: the count comes from the service, another process.
constexpr std::uint64_t kMostRecordsPlanned = 1 << 20;

RecordImage image_at(std::span<const std::uint8_t> records, std::size_t i) {
  return records.subspan(i * kRecord).first<kRecord>();
}

}  // namespace

InOrderExport::InOrderExport(const MailboxExport& job, std::uint64_t records)
    : job_(job),
      writer_(job.context),
      seen_(static_cast<std::size_t>(std::min(records, kMostRecordsPlanned))) {}

ScanStep InOrderExport::block(std::span<const std::uint8_t> records) {
  // The hashes ahead of the rest: the table is too large for the cache, so the slot of each
  // is fetched while the next ones are hashed.
  hashes_.resize(records.size() / kRecord);
  for (std::size_t i = 0; i < hashes_.size(); ++i) {
    hashes_[i] = record_hash(image_at(records, i));
    seen_.expect(hashes_[i]);
  }
  for (std::size_t i = 0; i < hashes_.size(); ++i) {
    const MessageId id{hashes_[i], seen_.copy_of(hashes_[i])};
    ++record_;
    if (!job_.present->empty() && job_.present->contains(id)) {
      ++counts_.skipped;
      continue;
    }
    const auto date = writer_.append(buffer_, image_at(records, i), id);
    if (!date) std::fputs(unreadable_date_note(job_.mailbox, record_).c_str(), stderr);
    ends_.push_back({buffer_.size(), date.value_or(job_.modified)});
    ++counts_.added;
    if (buffer_.size() >= kFlushBytes && !flush().ok()) return ScanStep::kStop;
  }
  return ScanStep::kContinue;
}

Status InOrderExport::finish() { return flush(); }

Status InOrderExport::flush() {
  if (!ends_.empty()) failed_ = job_.out->write(buffer_.view(), ends_);
  buffer_.clear();
  ends_.clear();
  return failed_;
}

}  // namespace exporting
