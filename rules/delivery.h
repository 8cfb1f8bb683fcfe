#pragma once
// Mail delivery: a message goes to the inbox of an address registered at that moment, and a
// copy to the sender's sent file.

#include <string_view>

#include "base/status.h"
#include "rules/message.h"

namespace rules {

// Appends to `mailbox` only while `owner` is registered, checked under the lock, so that no
// removal by another program comes between: mail for nobody would wait for whoever registers
// the address next. `whose` names the owner in the reason ("the address").
base::Status append_for(std::string_view owner, std::string_view mailbox, const Message& m,
                        std::string_view whose);

// Success when the message's fields are ones the compose screen could have produced: a
// recipient of one word (no blank or control character), a subject of one line (no control
// character but the tab), and a body of at most 254 characters without the "#" that ends it
// and no control character but the tab and the line end. The sender, date and id are the
// delivering side's to set.
base::Status check_composed(const Message& m);

// The sender's copy: the administrator's sent file, or the user's while still registered.
base::Status keep_sent_copy(std::string_view sender, bool administrator, const Message& m);

}  // namespace rules
