#pragma once
// The administrator's file of the shared folder (/etc/zjmail/admin-password when installed):
// owned by the folder service's user and readable by it alone. Its first line is the
// administrator password (1 to 19 characters, as typed on the sign-in form); each further line
// is empty, a comment starting with "#", or a setting:
//
//   mailbox-limit=N    the size a mailbox may not grow past, in bytes, or with K or M for
//                      KiB or MiB (default 64M)

#include <sys/types.h>

#include <string>
#include <string_view>

#include "folder/session.h"

namespace service {

struct AdminFile {
  folder::SessionRules rules;  // the password and the limit
  std::string error;           // a one-line reason when the file is not as it must be
};

AdminFile parse_admin_file(std::string_view text);

// Reads and checks the file: a regular file, not a link, of `owner`, that no one else can read
// or write.
AdminFile read_admin_file(const char* path, uid_t owner);

}  // namespace service
