/*
 * Builds the welcome in the shared working message and appends it to the new inbox; app::g.m is
 * overwritten even when the append fails.
 */
#include "mail/welcome.h"

#include "app/globals.h"
#include "mail/mailbox.h"
#include "mail/msg.h"

namespace mail {

bool defaultmsg() {
  const std::string inbox = inbox_name(app::g.e);
  app::g.m.setdefaultmsg(app::g.nm1);
  return append_message(inbox, app::g.m).ok();
}

}  // namespace mail
