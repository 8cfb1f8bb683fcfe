#pragma once
// An export of a mailbox the folder hands over in parts (folder/mailbox_parts.h), read and
// formatted by several threads at once and written in file order by the calling one. It reads
// the mailbox twice: the first look marks the records that may repeat (RepeatedRecords), so
// that the second can number the copies of identical records, for their Message-IDs, part after
// part in file order, in a few bits a record. (A table of every record seen, as one reading
// would need, passes from processor to processor with each part and costs more than the first
// look, even at 10^5 records.) The messages are those an export in order writes, byte for
// byte.

#include <cstdint>

#include "base/status.h"
#include "export/mailbox_export.h"
#include "folder/mailbox_parts.h"

namespace exporting {

// As many threads as the machine runs at once, at most 8: each brings its parts' buffers (about
// 700 KB), and past that the whole shrinks little, the two copies of every record out of the
// page cache being most of what is left.
unsigned export_threads();

// Writes every record of `parts` as a message to job.out (but those job.present holds), with
// `threads` threads (at least one) besides this one. On failure, what the output was given
// stays there for the caller to take back.
base::Status export_in_parts(folder::MailboxParts& parts, const MailboxExport& job,
                             unsigned threads, ExportCounts* counts);

}  // namespace exporting
