#pragma once
// zjmail export: the inbox or the sent mail of one account as an mbox or a Maildir, for any
// mail reader. It asks for the account's password first; it changes no file of the folder.

#include <string>

#include "export/message_text.h"
#include "export/output.h"
#include "export/password.h"

namespace exporting {

struct ExportRequest {
  std::string address;  // an address, or "admin" for the administrator's mailboxes
  Folder folder = Folder::kInbox;
  Format format = Format::kMbox;
  std::string out = "-";
  PasswordSource password = PasswordSource::kTerminal;
  Existing existing = Existing::kRefuse;
};

// The exit status: 0 when every record was written, 2 when nothing could be, or not all (a
// wrong password, a mailbox or an output that cannot be opened or written), with one line on
// standard error. A record whose date cannot be read is written without a Date: header and
// noted on standard error.
int run_export(const ExportRequest& request);

}  // namespace exporting
