#include "mail/welcome.h"

#include "app/globals.h"
#include "app/mail_folder.h"
#include "mail/msg.h"

namespace mail {

bool defaultmsg() {
  app::g.m.setdefaultmsg(app::g.nm1);
  return app::folder().deliver_welcome(app::g.e, app::g.m).ok();
}

}  // namespace mail
