#include "app/folder/shared_check.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "service/folder_dir.h"
#include "service/privilege.h"

namespace app {
namespace {

int refuse(const std::string& why) {
  std::fprintf(stderr, "zjmail: check: %s\n", why.c_str());
  return 2;
}

}  // namespace

int run_shared_check(checking::CheckRequest request, const char* folder, const char* user) {
  if (::getuid() != 0)
    return refuse("the shared folder is checked by root (sudo zjmail --shared check)");
  if (const base::Status became = service::become_user(user); !became.ok())
    return refuse(became.message());
  if (const base::Status entered = service::enter_folder(folder, ::getuid()); !entered.ok())
    return refuse(entered.message());
  return checking::run_check(request);
}

}  // namespace app
