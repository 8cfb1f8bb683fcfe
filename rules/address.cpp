/*
 * Decides whether an address may be given to a new account, in two stages: a test of the text
 * alone, then a test against the accounts and files in the folder. The second stage does not
 * repeat the first.
 */
#include "rules/address.h"

#include <memory>
#include <string>

#include "files/disk.h"
#include "files/names.h"
#include "rules/account.h"
#include "rules/account_file.h"
#include "rules/names.h"
#include "rules/removal.h"
#include "rules/welcome.h"

namespace rules {
namespace {

bool is_blank_or_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Unsigned, since bytes from 0x80 up could otherwise be negative and count as blanks.
  return byte <= ' ' || byte == 0x7F;
}

bool names_the_administrator(std::string_view address) {
  const std::string small = small_letters(address);
  return small == "admin" || small == "sadmin" || small == small_letters(kWelcomeSender);
}

}  // namespace

bool acceptable_address(std::string_view address) {
  if (address.size() >= sizeof Account::email) return false;
  int marks = 0;
  for (const char c : address) {
    if (is_blank_or_control(c)) return false;
    marks += c == '.' || c == '@';
  }
  return marks >= 2 && files::is_safe_name(address) && !names_the_administrator(address);
}

bool mailbox_names_free(std::string_view address) {
  for (const std::string& mailbox : {std::string(address), inbox_name(address)}) {
    const auto name = mailbox_file(mailbox);
    if (!name) return false;
    std::unique_ptr<files::ReadFile> file;
    if (!files::disk().open_read(*name, &file).is_not_found()) return false;
  }
  return true;
}

AddressStanding standing_of(std::string_view address) {
  Account found{};
  // Asked first, because a registered address's own mailbox files would otherwise make the answer
  // kNotAvailable.
  if (find_account(found, address)) return AddressStanding::kRegistered;
  (void)finish_interrupted_removal();
  if (shares_mailbox_name(address) || !mailbox_names_free(address))
    return AddressStanding::kNotAvailable;
  return AddressStanding::kFree;
}

}  // namespace rules
