#pragma once
// zjmail --shared check [--repair]: the health check of the shared folder. It is file work
// alone (no display or terminal library is loaded for it), so it runs in the process that
// keeps the program's group, once the administrator's password, or a real user id of 0, says
// it may; the group is given up for good before anything else otherwise. Under its rules the
// folder's files are its group's and 0660, and what a repair makes is the group's as well.

#include "app/folder/helper.h"
#include "check/check.h"
#include "export/password.h"

namespace app {

// The exit status: that of the check, or 2 with a one-line reason (a wrong password after the
// helper's pause, a folder or administrator's file not as installed).
int run_shared_check(checking::CheckRequest request, exporting::PasswordSource password,
                     const SharedPaths& paths);

}  // namespace app
