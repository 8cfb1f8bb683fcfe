#pragma once
// The shared folder as installed: a directory (not a link) of the folder service's user, mode
// 0700 or 0750, so that no one but the service (and root) reaches the files in it.

#include <sys/types.h>

#include "base/status.h"

namespace service {

// Makes the folder the current directory after checking it is as installed for `owner`; the
// Status says in one line what is wrong with it otherwise.
base::Status enter_folder(const char* path, uid_t owner);

}  // namespace service
