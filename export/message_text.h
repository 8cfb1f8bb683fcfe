#pragma once
// One message record as one message of a standard mailbox: its headers and its body, in UTF-8.
//
//   From: ann@x.org                      (in sent mail: the owner; admin is admin@localhost)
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
// The welcome message comes from "Administrator <admin@localhost>", and the administrator's
// own mailboxes name him admin@localhost. The Message-ID is made from the
// record's bytes and from which of several identical records of the file it is, so the inbox
// copy and the sent copy of one message share it and no two messages of a mailbox do.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "export/out_buffer.h"
#include "export/stored_date.h"
#include "rules/message.h"

namespace exporting {

enum class Format { kMbox, kMaildir };
enum class Folder { kInbox, kSent };

struct MailboxContext {
  std::string owner;  // the owner's address as stored, or "admin"
  Folder folder = Folder::kInbox;
  Format format = Format::kMbox;
  LocalTime modified;  // when the mailbox file was last changed: no date is later
};

using RecordImage = std::span<const std::uint8_t, rules::Message::kImageSize>;

// What names a message: a hash of the record's bytes, and how many identical records (by that
// hash) came before it in the file (see SeenRecords).
struct MessageId {
  std::uint64_t hash = 0;
  std::uint32_t copy = 0;
  bool operator==(const MessageId&) const = default;
};
std::uint64_t record_hash(RecordImage image);

class MessageWriter {
 public:
  explicit MessageWriter(MailboxContext context);

  // Appends the record as one message: in an mbox its separator line, the headers, the body
  // with its "From " lines quoted, and the blank line that ends it. Returns the message's date
  // in seconds since 1970, or nullopt when the stored date cannot be read: the message then
  // has no Date: header.
  std::optional<std::int64_t> append(OutBuffer& out, RecordImage image, MessageId id);

 private:
  // The stored date field of the last record, and the dates it gives, formatted: messages
  // often come several at once, and a date costs more to work out than to copy. The field is
  // all NULs at first, an empty date, which the defaults below are right for.
  struct Dates {
    char field[rules::Message::kMdate.size] = {};
    std::size_t size = 0;  // of its text, up to a NUL
    bool readable = false;
    std::int64_t seconds = 0;  // the date, when readable
    bool plain = true;  // whether the text goes into its header as it is
    char envelope[kEnvelopeDateSize];
    char header[kRfc5322DateSize];
  };
  const Dates& dates_of(RecordImage image);
  char* put_header(char* at, std::string_view cp437, std::size_t used) const;

  MailboxContext context_;
  std::string envelope_owner_;        // the owner as the separator line names it
  std::string owner_header_;          // the header that names the owner, and the next one's name
  std::size_t room_;                  // the most one message can take
  char modified_[kEnvelopeDateSize];  // the separator line's date when a record has none
  DateReader dates_;
  ZoneOffsets zones_;
  Dates last_dates_;
};

}  // namespace exporting
