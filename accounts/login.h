#pragma once

#include "accounts/signiu.h"

namespace accounts {

enum class SignIn {
  kRefused,
  kAdministrator,
  kUser,
  kUnusable,  // the account file exists but cannot be read: nobody can be checked
};

// Whether the id and password sign someone in: the administrator for "admin" and the
// administrator password, both compared exactly; else a user, for the first record whose
// address and password match, ignoring letter case, which is left in `into`.
SignIn check_sign_in(const char* e, const char* p, signiu& into);

// The sign-in check for the id and password typed on the sign-in form. On success it runs the
// home menu and returns when the user logs out; on failure it says so and waits for a key.
void login(const char* e, const char* p);

}  // namespace accounts
