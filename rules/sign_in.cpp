/*
 * Tries the administrator's exact pair before the account file is touched, so an unreadable file
 * does not keep the administrator out.
 */
#include "rules/sign_in.h"

#include "rules/account_file.h"

namespace rules {

SignIn check_sign_in(std::string_view id, std::string_view password,
                     std::string_view admin_password, Account& into) {
  if (id == kAdministratorId && !admin_password.empty() && password == admin_password)
    return SignIn::kAdministrator;
  bool found = false;
  // A failed read must not pass for a wrong password.
  if (!find_signin(into, id, password, &found).ok()) return SignIn::kUnusable;
  return found ? SignIn::kUser : SignIn::kRefused;
}

}  // namespace rules
