#include "accounts/registration.h"

namespace accounts {

// Registration arrives with the account file; until then the choice returns to the start menu.
void write_newuser() {}

}  // namespace accounts
