#pragma once
// An export of a mailbox the folder hands over in order only, as the service does: one
// reading, in this thread, numbering the copies of identical records as they come by a table
// of every record seen (SeenRecords).

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "export/mailbox_export.h"
#include "export/out_buffer.h"
#include "export/seen_records.h"
#include "files/record_file.h"

namespace exporting {

class InOrderExport {
 public:
  // `records`: how many the folder says there are, to size the table once.
  InOrderExport(const MailboxExport& job, std::uint64_t records);

  // Every whole record of the block as a message; kStop once the output fails.
  files::ScanStep block(std::span<const std::uint8_t> records);
  // What is still buffered is written.
  base::Status finish();

  const base::Status& failure() const { return failed_; }
  const ExportCounts& counts() const { return counts_; }

 private:
  base::Status flush();

  const MailboxExport& job_;
  MessageWriter writer_;
  SeenRecords seen_;
  OutBuffer buffer_;
  std::vector<std::uint64_t> hashes_;  // of the block's records, in their order
  std::vector<MessageEnd> ends_;       // where each buffered message ends, and its date
  std::uint64_t record_ = 0;           // counted from 1, for the notes
  ExportCounts counts_;
  base::Status failed_ = base::Status::success();
};

}  // namespace exporting
