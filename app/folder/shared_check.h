#pragma once
// zjmail --shared check [--repair]: the health check of the shared folder, by root. It becomes
// the folder service's user for good before it opens anything of the folder, and takes the
// folder's lock as the service does, so every file it makes or repairs stays the service's.

#include "check/check.h"

namespace app {

// The exit status: that of the check, or 2 with a one-line reason (not run by root, no
// service user, a folder not as installed).
int run_shared_check(checking::CheckRequest request, const char* folder, const char* user);

}  // namespace app
