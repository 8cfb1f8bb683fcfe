#pragma once
// Mailbox files: message records (mail/msg.h) back to back, 389 bytes each, oldest first.
// An address owns two: its inbox, "s" followed by the address, and its sent file, the address
// itself. Mailbox names are formed from addresses, so their letters are folded to small letters
// (files/names.h) and addresses differing in letter case share their mailboxes; a name that
// names no file of the current directory, or that names one of the program's own files (the
// account file, the temporary files, the lock file), is never opened. A missing file is an empty
// mailbox.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "files/record_file.h"
#include "mail/msg.h"

namespace mail {

// "s" followed by the owner. An owner that can name no file ("." or "..") has no inbox either:
// the name is then empty, which every mailbox operation refuses.
std::string inbox_name(std::string_view owner);

// The file name of a mailbox (an inbox or sent-file name, letters folded), or nullopt when no
// mailbox file can have it: it names no file of the folder, or one of the program's own files
// (every name beginning with "zjmail " among them).
std::optional<std::string> mailbox_file(std::string_view mailbox);

// Whether a new account of `address` would claim no file: both of its mailbox names can be
// formed, and nothing of either name stands in the folder (a file that cannot be opened
// counts as standing there).
bool mailbox_names_free(std::string_view address);

// Adds the record at the end of the mailbox, creating it (owner only) when missing.
files::Status append_message(std::string_view mailbox, const msg& m);

// Hands the records to `visit` in file order until it answers kStop. False when the mailbox
// cannot be opened (it does not exist, or its name names no file).
bool scan_messages(std::string_view mailbox,
                   const std::function<files::ScanStep(const msg&)>& visit);

// The same, a block of whole record images back to back at a time, undecoded.
bool scan_message_images(
    std::string_view mailbox,
    const std::function<files::ScanStep(std::span<const std::uint8_t>)>& visit);

// Rewrites the mailbox through "Tempzj" without every record whose id is `id` among its first
// `listed` records (those a listing showed); records after them arrived since and are kept,
// whatever their id. Afterwards the mailbox exists, holding whole records only. On failure it
// is as it was.
files::Status delete_messages(std::string_view mailbox, int id, std::size_t listed);

// Deletes the mailbox file. A missing file, or a name that names no file, is not an error.
files::Status remove_mailbox(std::string_view mailbox);

}  // namespace mail
