/*
 * Numbers the shared working message from a counter raised before use, so the counter holds the
 * last id given.
 */
#include "mail/message_ids.h"

#include "app/globals.h"
#include "mail/msg.h"

namespace mail {

void countmsgid() {
  ++app::g.countid;
  app::g.m.setmsgid(app::g.countid);
}

}  // namespace mail
