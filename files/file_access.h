#pragma once
// Who may use the files the program creates. By default their owner alone. In the shared
// folder each user's program appends to mailboxes that another user's program created, so
// there every file belongs to the folder's group and is readable and writable by it alone
// (0660), set explicitly whatever the umask: only the program, which runs with that group,
// reads them.

#include <sys/types.h>

#include "base/status.h"

namespace files {

using base::Status;

// From now on files are made for the group (the shared folder's).
void share_files_with_group(gid_t group);
// Back to owner-only files (tests).
void keep_files_private();

// The mode a file is created with.
mode_t created_file_mode();

enum class Opened {
  kKept,     // opened for appending, or the lock: an existing file keeps its mode
  kEmptied,  // created or emptied for writing: always narrowed to the mode
};

// Gives a file just opened for writing the access the rule wants. In the shared folder a file
// the program's user owns gets the group and mode 0660 explicitly; one another user's program
// made is left as that program made it.
Status fit_access(int fd, Opened how);

}  // namespace files
