/*
 * Registers an account and delivers its welcome message. The record is checked first, without a
 * lock. Then, under the lock for the address, the account file is tested, the address is looked up
 * again, the account is appended and the welcome goes to the new inbox. The two results are
 * reported apart.
 */
#include "rules/registration.h"

#include <cstring>
#include <string>

#include "files/dir_lock.h"
#include "files/fixed_text.h"
#include "rules/account_file.h"
#include "rules/address.h"
#include "rules/lock_sets.h"
#include "rules/mailbox.h"
#include "rules/names.h"
#include "rules/welcome.h"

namespace rules {
namespace {

using base::Status;

// N comes from the array, so the loop ends inside the field even if it has no terminator. An empty
// field passes; a blank does not, so "New York" is refused.
template <std::size_t N>
bool letters_only(const char (&field)[N]) {
  for (std::size_t i = 0; i < N && field[i] != '\0'; ++i) {
    const char c = field[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

// Names the field and the account but not the refused value, so a password never gets into the
// text.
Status refused(const char* field, std::string_view address) {
  return Status::error("the " + std::string(field) + " of the account " + std::string(address) +
                       " is not one the registration form could have taken");
}

}  // namespace

Status check_new_account(const Account& record) {
  if (!letters_only(record.fname)) return refused("first name", record.email);
  if (!letters_only(record.lname)) return refused("last name", record.email);
  if (!letters_only(record.city)) return refused("city", record.email);
  if (!acceptable_address(record.email))
    return Status::error("the address " + std::string(record.email) + " is not a valid address");
  if (std::strchr(record.pass, '\r') != nullptr || record.ch != 0)
    return refused("password", record.email);
  return Status::success();
}

Registered register_account(const Account& record, const std::tm& now,
                            std::string_view welcome_to) {
  // When the account is refused, the welcome status stays at success, so it means something only
  // if the account status is ok.
  Registered outcome{Status::success(), Status::success()};
  if (outcome.account = check_new_account(record); !outcome.account.ok()) return outcome;
  const std::string address = record.email;
  outcome.account = files::with_dir_lock(registration_lock(address), [&] {
    // In an account file that cannot be read every address looks free.
    if (const Status readable = check_account_file(); !readable.ok()) return readable;
    // Looked up under the lock, so that what an earlier look found free is not relied on.
    switch (standing_of(address)) {
      case AddressStanding::kRegistered:
        return Status::error("the address " + address + " was registered meanwhile");
      case AddressStanding::kNotAvailable:
        return Status::error("the address " + address +
                             " can no longer be used: a file of its name was made meanwhile");
      case AddressStanding::kFree:
        break;
    }
    Status added = append_account(record);
    if (!added.ok()) return added;
    Message welcome = welcome_message(std::string(record.fname) + " " + record.lname, now);
    files::set_text(welcome.toid, welcome_to);
    // A failed welcome is kept in its own status and the step still returns success: the account
    // is already in the file and stays.
    outcome.welcome = append_message(inbox_name(address), welcome);
    return Status::success();
  });
  return outcome;
}

}  // namespace rules
