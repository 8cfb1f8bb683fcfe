#pragma once
// Which addresses a new account may have. The registration form reads an address as one word
// and accepts it by acceptable_address; the folder then decides by standing_of, under its lock,
// whether the address is still free. Both are checked again wherever an account is added, so a
// request that did not come from the form meets the same rule.

#include <string_view>

namespace rules {

enum class AddressStanding {
  kFree,
  kRegistered,    // a record of the address exists, in any letter case
  kNotAvailable,  // one of its mailbox names is taken: the account would read or claim
                  // another's file
};

// The form's rule: at least two '.' or '@'; no blank, control character or DEL (the form reads
// one word); shorter than the record's field; a name of the folder's own (files::is_safe_name);
// and none of the administrator's names in any letter case ("admin", whose sent file is
// "admin" and whose inbox would be "sadmin", "sadmin", and the welcome message's sender).
bool acceptable_address(std::string_view address);

// Whether a new account of `address` would claim no file: both of its mailbox names can be
// formed, and nothing of either name stands in the folder (a file that cannot be opened
// counts as standing there).
bool mailbox_names_free(std::string_view address);

// Whether a new account may take the address: not registered, no registered address shares a
// mailbox name with it (rules::shares_mailbox_name), and its mailbox names are free. A removal
// cut short is finished first, since its mailboxes would count as taken files.
AddressStanding standing_of(std::string_view address);

}  // namespace rules
