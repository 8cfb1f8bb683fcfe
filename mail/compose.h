#pragma once

#include <string_view>

#include "base/status.h"

namespace mail {

class msg;

// Appends to `mailbox` only while `owner` is registered, checked under the lock, so that no
// removal by another program comes between: mail for nobody would wait for whoever registers
// the address next. `whose` names the owner in the reason ("the address").
base::Status append_for(const char* owner, std::string_view mailbox, const msg& m,
                        const char* whose);

// The sender's copy: the administrator's sent file, or the user's while still registered.
base::Status sent_copy(const msg& m);

// Delivers the working message: the recipient's inbox (named by app::g.iid), the sending
// notice, then the sender's sent file; waits for a key and resets iid to "s".
void write_msg();

}  // namespace mail
