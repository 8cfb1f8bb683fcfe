#pragma once
// The helper's side of the conversation (app/folder/wire.h): each request is read, checked
// field by field and answered by `folder` (the helper's SharedSession). Returns when the
// screen process closes its end, or at the first frame that breaks the rules.

#include "app/mail_folder.h"

namespace app {

void serve(int socket, MailFolder& folder);

}  // namespace app
