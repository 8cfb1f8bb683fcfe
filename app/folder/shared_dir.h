#pragma once
// The shared folder as installed: a directory (not a link) of root, of the program's group,
// mode 2770, so that only the program, running with that group, can reach the files in it.

#include <sys/types.h>

#include "base/status.h"

namespace app {

// Makes the folder the current directory after checking it is as installed for `group`; the
// Status says in one line what is wrong with it otherwise.
base::Status enter_shared_dir(const char* path, gid_t group);

}  // namespace app
