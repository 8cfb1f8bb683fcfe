#pragma once
// The records of a mailbox read, formatted and written in batches. Several batches are
// formatted at once, one a thread; they are read, numbered (which copy of identical records
// each is) and written one at a time in file order, so the output is byte for byte what one
// thread writes.

#include <cstdint>
#include <string>

#include "base/status.h"
#include "export/message_text.h"
#include "export/output.h"
#include "files/disk.h"

namespace exporting {

struct ExportJob {
  files::ReadFile* file = nullptr;  // read from where it stands
  std::uint64_t records = 0;        // how many records to read
  std::string name;                 // the mailbox's name, for messages
  MailboxContext context;
  Output* out = nullptr;  // finished when every record is written
  unsigned threads = 1;
};

// Every record as a message. A record whose date cannot be read is noted on standard error
// (the message has no Date:). A failure stops the export and says what failed.
base::Status export_records(const ExportJob& job);

}  // namespace exporting
