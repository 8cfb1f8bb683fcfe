#pragma once
// An export of a mailbox the folder hands over in parts (folder/mailbox_parts.h), read and
// formatted by several threads at once and written in file order by the calling one. The
// copies of identical records are numbered in file order, part after part, for their
// Message-IDs: in a table of every record seen, or, for more than 2^17 records, after a first
// look that marks the records that may repeat (RepeatedRecords), in a few bits a record. The
// messages are those an export in order writes, byte for byte.

#include <cstdint>

#include "base/status.h"
#include "export/mailbox_export.h"
#include "folder/mailbox_parts.h"

namespace exporting {

// As many threads as the machine runs at once, at most 8: each brings its parts' buffers (about
// 700 KB), and past that the whole shrinks little, the two copies of every record out of the
// page cache being most of what is left.
unsigned export_threads();

// Up to this many records (a table of 2 MiB) one reading is enough. Past it the first look
// costs less than a table that outgrows the processor's caches, and keeps to a few bits a
// record.
constexpr std::uint64_t kMostRecordsInOneReading = 1 << 17;

// Writes every record of `parts` as a message to job.out (but those job.present holds), with
// `threads` threads (at least one) besides this one, reading the mailbox twice when it holds
// more than `most_in_one_reading` records. On failure, what the output was given stays there
// for the caller to take back.
base::Status export_in_parts(folder::MailboxParts& parts, const MailboxExport& job,
                             unsigned threads, ExportCounts* counts,
                             std::uint64_t most_in_one_reading = kMostRecordsInOneReading);

}  // namespace exporting
