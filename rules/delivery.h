#pragma once
// Mail delivery: a message goes to the inbox of an address registered at that moment, and a
// copy to the sender's sent file. A delete, too, changes an owner's mailbox only while the
// owner is registered.

#include <span>
#include <string_view>

#include "base/status.h"
#include "files/gathered_append.h"
#include "rules/message.h"

namespace rules {

// Appends to `mailbox` only while `owner` is registered, checked under the lock, so that no
// removal by another program comes between: mail for nobody would wait for whoever registers
// the address next. `whose` names the owner in the reason ("the address"). `room`, when
// given, is asked under the lock too whether the message fits (a limit on a mailbox's size).
// Appends of several threads to one mailbox share their writes (files/gathered_append.h).
base::Status append_for(std::string_view owner, std::string_view mailbox, const Message& m,
                        std::string_view whose, const files::AppendCheck& room = {});

// Success when the message's fields are ones the compose screen could have produced: a
// recipient of one word (no blank or control character), a subject of one line (no control
// character but the tab), and a body of at most 254 characters without the "#" that ends it
// and no control character but the tab and the line end. The sender, date and id are the
// delivering side's to set.
base::Status check_composed(const Message& m);

// The sender's copy: the administrator's sent file, or the user's while still registered.
base::Status keep_sent_copy(std::string_view sender, bool administrator, const Message& m,
                            const files::AppendCheck& room = {});

// rules::delete_messages on a mailbox of `owner`, only while the owner is registered (the
// administrator always is), checked under the lock: a rewrite after another program removed
// the account would bring an empty mailbox back, and with it block the address from being
// registered again. not_found, and nothing changed, when the account is gone.
base::Status delete_for(std::string_view owner, bool administrator, std::string_view mailbox,
                        int id, std::span<const Message::Digest> listed);

}  // namespace rules
