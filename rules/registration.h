#pragma once
// Adding an account: its record checked as the registration form would have made it, its
// address checked free under the folder's lock, the record added, and its welcome message
// delivered under the same lock, so that no removal comes between the account and its first
// mail and two programs registering at once cannot both take one address or one file.

#include <ctime>
#include <string_view>

#include "base/status.h"
#include "rules/account.h"

namespace rules {

// Success when every field is one the form could have produced: names and city of ASCII
// letters only, an acceptable address (rules/address.h), a password without the Enter key's
// code, and `ch` zero; otherwise which field is not.
base::Status check_new_account(const Account& record);

struct Registered {
  base::Status account;  // the record's check and addition, or what kept it out
  base::Status welcome;  // meaningful only once the account is in
};

// Adds the record when it passes check_new_account and its address is still free, then its
// welcome message greeting "first last", stamped `now`. The welcome's recipient field holds
// `welcome_to`: in a folder of one's own the recipient the screens' working message last had,
// as the welcome is made from it.
Registered register_account(const Account& record, const std::tm& now,
                            std::string_view welcome_to = {});

}  // namespace rules
