#pragma once
// One message record as one message of a standard mailbox: its headers and its body, in UTF-8.
//
//   From: ann@x.org                      (in sent mail: the owner)
//   To: bob@x.org                        (in sent mail: the record's recipient)
//   Subject: Greetings
//   Date: Tue, 04 Mar 2014 09:05:07 +0100
//   Message-ID: <5f0c...e1.0@zjmail>
//   X-ZJ-Id: 16
//   X-ZJ-Date: Tue Mar 04 09:05:07 20
//   MIME-Version: 1.0
//   Content-Type: text/plain; charset=utf-8
//   Content-Transfer-Encoding: 8bit
//
// The welcome message comes from "Administrator <admin>". The Message-ID is made from the
// record's bytes and from which of several identical records of the file it is, so the inbox
// copy and the sent copy of one message share it and no two messages of a mailbox do.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/stored_date.h"
#include "mail/msg.h"

namespace exporting {

enum class Format { kMbox, kMaildir };
enum class Folder { kInbox, kSent };

struct MailboxContext {
  std::string owner;  // the owner's address as stored, or "admin"
  Folder folder = Folder::kInbox;
  Format format = Format::kMbox;
  LocalTime modified;  // when the mailbox file was last changed: no date is later
};

class MessageWriter {
 public:
  // `records`: about how many records the mailbox holds, so that its table is made once.
  MessageWriter(MailboxContext context, std::size_t records);

  // Appends the record as one message: in an mbox its separator line, the headers, the body
  // with its "From " lines quoted, and the blank line that ends it. False when the stored date
  // cannot be read: the message then has no Date: header.
  bool append(std::string& out, std::span<const std::uint8_t, mail::msg::kImageSize> image);

 private:
  void append_message_id(std::string& out, std::uint64_t hash);

  MailboxContext context_;
  DateReader dates_;
  ZoneOffsets zones_;
  // The records seen, by their hash: open addressing, a slot with count 0 is free.
  struct Seen {
    std::uint64_t hash;
    std::uint32_t count;
  };
  std::vector<Seen> seen_;
  std::size_t used_ = 0;
};

}  // namespace exporting
