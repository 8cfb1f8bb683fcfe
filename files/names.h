#pragma once
// File names. Every file lives in the current directory, so a name that could reach outside it
// (or names no file at all) is refused and never opened. Names formed from an address are
// folded to small ASCII letters, so that addresses differing only in letter case reach the same
// file; fixed names ("zjmail.txt", "remacc.txt", "Tempzj") are used as named.

#include <optional>
#include <string>
#include <string_view>

namespace files {

// The program's own files, beside the mailboxes.
inline constexpr char kAccountFile[] = "zjmail.txt";
inline constexpr char kAccountTemp[] = "remacc.txt";
inline constexpr char kMailboxTemp[] = "Tempzj";
// Every name that begins with "zjmail" and a blank is the program's own: addresses are read as
// single words, so registration never forms one, and a mailbox name that would begin so (from
// an account file written elsewhere) is refused.
inline constexpr char kReservedPrefix[] = "zjmail ";
inline constexpr char kLockFile[] = "zjmail lock";
// Stands while an account is removed (accounts/removal.h): the removed account's record image.
inline constexpr char kRemovalIntent[] = "zjmail removal";

// False for an empty name, ".", "..", and a name holding '/' or a NUL byte.
bool is_safe_name(std::string_view name);

// The name of the file formed from an address (a sent file, or "s" and an address for an
// inbox): its ASCII letters in small letters, all else unchanged; nullopt when refused.
std::optional<std::string> address_file_name(std::string_view address);

}  // namespace files
