/*
 * Holds the state the screens share and tells from it who is signed in.
 */
#include "app/globals.h"

#include "app/settings.h"
#include "folder/local_folder.h"

#include <cstring>

namespace app {

Globals g{};

void reset_globals() { g = Globals{}; }

void set_start_state() {
  folder::local().set_admin_password(settings().admin_password);
  // The first message therefore gets id 16.
  g.countid = 15;
  g.iid[0] = 's';
  g.iid[1] = '\0';
}

bool admin_signed_in() { return std::strcmp(g.ufname1, "admin") == 0; }

const char* mailbox_owner() { return admin_signed_in() ? "admin" : g.ufname; }

}  // namespace app
