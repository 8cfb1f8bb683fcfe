#pragma once
// The folder service's own user. Started by root, the service (and root's check of the shared
// folder) becomes that user for good before it reads anything a client sends or opens a file
// of the folder; started as that user already (by the system's unit), it stays so; run by
// anyone else it refuses, since it could reach the folder only with rights it must not have.

#include "base/status.h"

namespace service {

// `user` is a name of the system's accounts, or "uid:gid". Afterwards every user id and group
// id of the process is the user's, with no other group, and none of root's can be had again.
base::Status become_user(const char* user);

}  // namespace service
