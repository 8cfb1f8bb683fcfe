#pragma once
// What an export of one mailbox writes with, whichever way the folder hands its records over:
// in parts to several threads (export/in_parts.h) or in order (export/in_order.h).

#include <cstdint>
#include <string>

#include "export/message_text.h"
#include "export/output.h"
#include "export/present_ids.h"

namespace exporting {

struct MailboxExport {
  MailboxContext context;
  std::string mailbox;                  // as the notes on standard error name it
  std::int64_t modified = 0;            // the date of a message whose own cannot be read
  const PresentIds* present = nullptr;  // the messages the output holds already
  Output* out = nullptr;
};

struct ExportCounts {
  std::uint64_t added = 0;
  std::uint64_t skipped = 0;  // records whose message the output held already
};

// The line noted on standard error for the record numbered `record` (from 1) of the mailbox.
std::string unreadable_date_note(const std::string& mailbox, std::uint64_t record);

}  // namespace exporting
