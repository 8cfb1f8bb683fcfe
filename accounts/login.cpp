#include "accounts/login.h"

namespace accounts {

// Signing in arrives with the account file; until then the form returns to the start menu.
void login(const char*, const char*) {}

}  // namespace accounts
