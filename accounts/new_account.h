#pragma once
// Whether a new account may take an address, and adding it.

#include <functional>
#include <string_view>

#include "accounts/signiu.h"
#include "base/status.h"

namespace accounts {

enum class AddressStanding {
  kFree,
  kRegistered,    // a record of the address exists, in any letter case
  kNotAvailable,  // one of its mailbox names is taken (mail::mailbox_names_free,
                  // shares_mailbox_name): the account would read or claim another's file
};

AddressStanding standing_of(std::string_view address);

// Adds the record if its address is still free, checking and adding under the folder's lock,
// so that two programs registering at once cannot both take one address or one file. `then`
// runs under the same lock once the record is in (the welcome message, so that no removal
// comes between the account and its first mail).
base::Status register_account(const signiu& record, const std::function<void()>& then = {});

}  // namespace accounts
