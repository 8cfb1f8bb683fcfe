#pragma once
// The names of the folder's files. Every file lives in the current directory (files/names.h).
// Names formed from an address are folded to small ASCII letters, so that addresses differing
// only in letter case reach the same file; the program's own names ("zjmail.txt",
// "remacc.txt", "Tempzj") are used as named.
//
// An address owns two mailboxes: its inbox, "s" followed by the address, and its sent file, the
// address itself.

#include <optional>
#include <string>
#include <string_view>

#include "files/lock_set.h"

namespace rules {

// Named where the folder's lock gives it a range of its own (files/lock_set.h).
inline constexpr const auto& kAccountFile = files::kOwnRangeFile;
inline constexpr char kAccountTemp[] = "remacc.txt";
inline constexpr char kMailboxTemp[] = "Tempzj";
// Every name that begins with "zjmail" and a blank is the program's own: addresses hold no
// blank, so registration never forms one, and a mailbox name that would begin so (from an
// account file written elsewhere) is refused.
inline constexpr char kReservedPrefix[] = "zjmail ";
// Stands while an account is removed (rules/removal.h): the removed account's record image.
inline constexpr char kRemovalIntent[] = "zjmail removal";
// Where a repair moves mailboxes that belong to no account.
inline constexpr char kOrphans[] = "zjmail orphans";

// The text with its ASCII letters made small, every other byte as it is.
std::string small_letters(std::string_view text);

// The name of the file formed from an address (a sent file, or "s" and an address for an
// inbox): its ASCII letters in small letters, all else unchanged; nullopt when it can name no
// file of the folder (files::is_safe_name).
std::optional<std::string> address_file_name(std::string_view address);

// "s" followed by the owner. An owner that can name no file ("." or "..") has no inbox either:
// the name is then empty, which every mailbox operation refuses.
std::string inbox_name(std::string_view owner);

// The file name of a mailbox (an inbox or sent-file name, letters folded), or nullopt when no
// mailbox file can have it: it names no file of the folder, or one of the program's own files
// (every name beginning with kReservedPrefix among them).
std::optional<std::string> mailbox_file(std::string_view mailbox);

}  // namespace rules
