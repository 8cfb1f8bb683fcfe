#include "accounts/new_account.h"

#include <string>

#include "accounts/account_file.h"
#include "accounts/removal.h"
#include "files/dir_lock.h"
#include "mail/mailbox.h"

namespace accounts {

AddressStanding standing_of(std::string_view address) {
  signiu found{};
  if (find_account(found, address)) return AddressStanding::kRegistered;
  // The mailboxes of a removal cut short would count as taken files: it is finished first.
  (void)finish_interrupted_removal();
  if (shares_mailbox_name(address) || !mail::mailbox_names_free(address))
    return AddressStanding::kNotAvailable;
  return AddressStanding::kFree;
}

base::Status register_account(const signiu& record, const std::function<void()>& then) {
  const std::string address = record.email;
  return files::with_dir_lock([&] {
    // In an account file that cannot be read every address looks free.
    if (const base::Status readable = check_account_file(); !readable.ok()) return readable;
    switch (standing_of(address)) {
      case AddressStanding::kRegistered:
        return base::Status::error("the address " + address + " was registered meanwhile");
      case AddressStanding::kNotAvailable:
        return base::Status::error("the address " + address +
                                   " can no longer be used: a file of its name was made meanwhile");
      case AddressStanding::kFree:
        break;
    }
    base::Status added = append_account(record);
    if (added.ok() && then) then();
    return added;
  });
}

}  // namespace accounts
