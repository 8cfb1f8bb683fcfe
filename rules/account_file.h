#pragma once
// The account file: account records (rules/account.h) back to back, 107 bytes each, in the
// order of registration, with no header. An incomplete record at its end is ignored by every
// reader and dropped by the next removal. It is rewritten through "remacc.txt".

#include <functional>
#include <string_view>

#include "base/status.h"
#include "files/record_file.h"
#include "rules/account.h"
#include "rules/same_address.h"

namespace rules {

// Addresses match by same_address (rules/same_address.h): ignoring the case of ASCII
// letters, every other byte equal.

// Adds the record at the end of the account file, creating it when missing.
files::Status append_account(const Account& record);

// Reads the records one after another into `into` and hands each to `visit`, until it answers
// kStop. False when the account file cannot be opened (for instance when it does not exist).
bool scan_accounts(Account& into, const std::function<files::ScanStep(const Account&)>& visit);

// Success when the account file can be read through or does not exist (nobody is registered
// yet); otherwise why it cannot be used. A registration checks it under the lock.
files::Status check_account_file();

// Whether a record of the address exists; the first such record is left in `into`.
bool find_account(Account& into, std::string_view address);
// The same, telling an account file that exists but cannot be read (an error) from one that
// holds no such record (*found false).
files::Status find_account(Account& into, std::string_view address, bool* found);

// Whether a registered address shares a mailbox name with `address`: it is "s" followed by
// `address`, or `address` is "s" followed by it, in any letter case (the inbox of the one is the
// sent file of the other).
bool shares_mailbox_name(std::string_view address);

// Whether a record has both the address and the password, each ignoring letter case; the
// first such record is left in `into`. Only that record is decoded, so a sign-in costs little
// more than reading the file.
bool find_signin(Account& into, std::string_view address, std::string_view password);
// The same, telling an account file that cannot be read from a failed match, as find_account.
files::Status find_signin(Account& into, std::string_view address, std::string_view password,
                          bool* found);

// Rewrites the account file without every record of the address, keeping the others in their
// order. A missing account file becomes an empty one. On failure the file is as it was.
files::Status remove_account_records(std::string_view address);

}  // namespace rules
