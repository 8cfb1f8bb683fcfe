#pragma once
// The ranges of the folder's lock (files/lock_set.h) each piece of the rules' work holds: those
// of the files it changes, so that work on another owner's mailboxes goes on beside it. The
// service's turns (service/turns.h) are taken for the same sets.

#include <string_view>

#include "files/lock_set.h"

namespace rules {

// An append to the mailbox (a delivery, a sent copy).
files::LockSet append_lock(std::string_view mailbox);
// A delete in the mailbox: the mailbox and the temporary file it is rewritten through.
files::LockSet delete_lock(std::string_view mailbox);
// A registration of the address: the account file and the inbox its welcome goes to.
files::LockSet registration_lock(std::string_view address);
// A removal (its own and an earlier one's it finishes first, whose address is known only once
// its intent is read) and the folder's check: the whole folder.
files::LockSet folder_lock();

}  // namespace rules
