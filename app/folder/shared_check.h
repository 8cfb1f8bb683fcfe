#pragma once
// zjmail --shared check [--repair]: the health check of the shared folder. Root runs it itself:
// it becomes the folder service's user for good before it opens anything of the folder, and
// takes the folder's lock as the service does. Anyone else asks the service, signed in as the
// administrator (the password checked there, with its waits after failures). Either way every
// file it makes or repairs stays the service's.

#include "check/check.h"
#include "export/password.h"

namespace app {

struct SharedPlaces {
  const char* folder;  // the shared folder
  const char* user;    // the service's user
  const char* socket;  // the service's socket
};

// The exit status: that of the check, or 2 with a one-line reason (a wrong password, no
// service, a folder not as installed).
int run_shared_check(checking::CheckRequest request, exporting::PasswordSource password,
                     const SharedPlaces& places);

}  // namespace app
