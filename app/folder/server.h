#pragma once
// The helper's side of the conversation (app/folder/wire.h): each request is read, checked
// field by field and answered by `folder` (the helper's SharedSession). Returns when the
// screen process closes its end, or at the first frame that breaks the rules.

#include "mail/folder.h"

namespace app {

using base::Status;
using files::ScanStep;

void serve(int socket, mail::MailFolder& folder);

}  // namespace app
