#pragma once
// Mailbox files: message records (rules/message.h) back to back, 389 bytes each, oldest first.
// An address owns two: its inbox, "s" followed by the address, and its sent file, the address
// itself. Mailbox names are formed from addresses, so their letters are folded to small letters
// (rules/names.h) and addresses differing in letter case share their mailboxes; a name that
// names no file of the current directory, or that names one of the program's own files (the
// account file, the temporary files, the lock file), is never opened. A missing file is an empty
// mailbox.

#include <functional>
#include <memory>
#include <string_view>

#include "base/status.h"
#include "files/record_file.h"
#include "rules/message.h"

namespace rules {

// Adds the record at the end of the mailbox, creating it (owner only) when missing.
files::Status append_message(std::string_view mailbox, const Message& m);

// Hands the records to `visit` in file order until it answers kStop. False when the mailbox
// cannot be opened (it does not exist, or its name names no file).
bool scan_messages(std::string_view mailbox,
                   const std::function<files::ScanStep(const Message&)>& visit);

// The same, a block of whole record images back to back at a time, undecoded; with `kept`, the
// file stays open there afterwards, to read the same records again (files::KeptRecords).
bool scan_message_images(std::string_view mailbox,
                         const std::function<files::ScanStep(std::span<const std::uint8_t>)>& visit,
                         std::unique_ptr<files::KeptRecords>* kept = nullptr);

// Rewrites the mailbox through "Tempzj" without the records of id `id` that a listing showed:
// `listed` holds the digest (Message::digest_of) of each listed record of that id, so that a
// record goes only if a listed one had its bytes, and of k equal listed records at most k go.
// Records that arrived since the listing, or slid into its place after another program's
// delete, are kept whatever their id. With nothing listed, a mailbox of whole records is not
// touched (a missing one stays missing); otherwise it exists afterwards, holding whole records
// only. On failure it is as it was.
files::Status delete_messages(std::string_view mailbox, int id,
                              std::span<const Message::Digest> listed);

// Deletes the mailbox file. A missing file, or a name that names no file, is not an error.
files::Status remove_mailbox(std::string_view mailbox);

}  // namespace rules
