#pragma once
// Who an id and a password sign in.

#include <string_view>

#include "rules/account.h"

namespace rules {

// The administrator's id; its sent file has the same name.
inline constexpr char kAdministratorId[] = "admin";

enum class SignIn {
  kRefused,
  kAdministrator,
  kUser,
  kUnusable,  // the account file exists but cannot be read: nobody can be checked
};

// The administrator for kAdministratorId and `admin_password`, both compared exactly (an
// empty administrator password signs nobody in); else a user, for the first record whose
// address and password match, ignoring letter case, which is left in `into`.
SignIn check_sign_in(std::string_view id, std::string_view password,
                     std::string_view admin_password, Account& into);

}  // namespace rules
