#pragma once
// The folder as a whole, for the commands that look over all of its files (the health check)
// or need a file's length and age (export): its entries as they stand, links not followed, and
// the few changes that mend a folder without touching any record.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "files/disk.h"

namespace files {

using base::Status;

// Every entry of the current directory but "." and "..", sorted by name.
Status list_folder(std::vector<Entry>* entries);

// The entry of one name of the current directory; not_found when there is none.
Status look_up(std::string_view name, Entry* entry);

// Whether the current directory was removed while the program works in it: it has no name
// left, and every file of it reads as missing.
bool folder_gone();

// Sets the permission bits of a regular file or a directory; a link is never followed.
Status set_mode(std::string_view name, unsigned mode);

// Gives a regular file or a directory to `group`, its owner unchanged; a link is never
// followed.
Status set_group(std::string_view name, unsigned group);

// Creates the directory with `mode` unless a directory of that name exists.
Status make_folder(std::string_view name, unsigned mode);

// Moves a file into `folder` under its own name, never over a file there: when the name is
// taken, ".1", ".2", ... is added. *moved_to is the path it now has.
Status move_into(std::string_view name, std::string_view folder, std::string* moved_to);

// Cuts the file to `length` bytes and flushes it, through the disk's hardened opening.
Status cut_to(std::string_view name, std::uint64_t length);

}  // namespace files
