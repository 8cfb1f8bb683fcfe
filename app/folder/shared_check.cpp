#include "app/folder/shared_check.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "app/folder/admin_file.h"
#include "app/folder/privileges.h"
#include "app/folder/shared_dir.h"
#include "files/file_access.h"

namespace app {

using base::Status;
namespace {

int refuse(const std::string& why) {
  drop_group_for_good();
  std::fprintf(stderr, "zjmail: check: %s\n", why.c_str());
  return 2;
}

// The administrator's password against the administrator's file; answered only after the
// helper's pause, whatever the answer, as a sign-in is.
std::string authorise(exporting::PasswordSource source, const SharedPaths& paths) {
  std::string error;
  const auto typed = exporting::read_password(source, "Administrator password: ", &error);
  if (!typed) return error;
  const AdminFile admin = read_admin_file(paths.admin_file);
  if (!admin.error.empty()) return admin.error;
  std::this_thread::sleep_for(kSignInPause);
  if (admin.rules.admin_password.empty() || *typed != admin.rules.admin_password)
    return "wrong administrator password: the shared folder is checked with the administrator "
           "password, or by root";
  return {};
}

}  // namespace

int run_shared_check(checking::CheckRequest request, exporting::PasswordSource password,
                     const SharedPaths& paths) {
  note_how_started();
  if (started_set_group_id()) forget_untrusted_settings();
  const gid_t group = ::getegid();
  if (::getuid() != 0) {
    if (const std::string refused = authorise(password, paths); !refused.empty())
      return refuse(refused);
  } else {
    std::fprintf(stderr,
                 "zjmail: check: run by root: what it makes or rewrites is given the folder's "
                 "group and mode 0660, as the program's own files are\n");
  }
  if (const Status entered = enter_shared_dir(paths.folder, group); !entered.ok())
    return refuse(entered.message());
  files::share_files_with_group(group);
  request.modes = {0660, 02770, static_cast<unsigned>(group)};
  return checking::run_check(request);
}

}  // namespace app
