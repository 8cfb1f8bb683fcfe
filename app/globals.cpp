#include "app/globals.h"

#include <cstring>

namespace app {

Globals g{};

void reset_globals() { g = Globals{}; }

bool admin_signed_in() { return std::strcmp(g.ufname1, "admin") == 0; }

const char* mailbox_owner() { return admin_signed_in() ? "admin" : g.ufname; }

}  // namespace app
