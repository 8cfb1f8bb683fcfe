#pragma once
// Account removal. It runs under the folder's lock from first to last, and leaves no mailbox
// without an account at any point where it may be killed or a call may fail:
//
//   1. the intent file kRemovalIntent is written: exactly the removed account's 107-byte
//      record image (rules/account.h), flushed to disk;
//   2. the account file is rewritten without the address's records;
//   3. the sent file and the inbox are removed;
//   4. the intent file is removed.
//
// An intent file found later means a removal was cut short. If the account is gone, its
// mailboxes are removed and then the intent; if it is still there (cut before step 2), the
// intent alone goes. Nothing is ever renamed, so no old mailbox can come back over a newer one.

#include <string_view>

#include "base/status.h"

namespace rules {

struct Removal {
  base::Status account;    // the account file's rewrite, or what kept it from starting
  base::Status mailboxes;  // meaningful only once the account is gone
};

// Steps 1 to 4 for the address, under the lock, after finishing an earlier removal cut short.
Removal remove_account(std::string_view address);

// Finishes a removal cut short, as above. Costs one failed open when there is none; then the
// lock is not taken. Run at start-up, before a registration and before a removal; a check and
// repair of the folder may run it at any time. On failure the intent stays, for a next try.
base::Status finish_interrupted_removal();

}  // namespace rules
