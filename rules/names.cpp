#include "rules/names.h"

#include <algorithm>
#include <iterator>

#include "files/names.h"

namespace rules {

std::string small_letters(std::string_view text) {
  std::string small(text);
  for (char& c : small) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return small;
}

std::optional<std::string> address_file_name(std::string_view address) {
  if (!files::is_safe_name(address)) return std::nullopt;
  return small_letters(address);
}

std::string inbox_name(std::string_view owner) {
  if (!files::is_safe_name(owner)) return {};
  return "s" + std::string(owner);
}

// An address from an account file written elsewhere may name one of the program's own files:
// mail appended to the account file would break its records, a rewrite through a temporary
// file would replace the mailbox, and removing a mailbox that is the lock file would let two
// programs hold the lock at once. Such a name is no mailbox's, in any letter case; nor is any
// name of the program's reserved kind ("zjmail " and more: the lock, the removal intent).
std::optional<std::string> mailbox_file(std::string_view mailbox) {
  auto name = address_file_name(mailbox);
  if (!name || !is_mailbox_file_name(*name)) return std::nullopt;
  return name;
}

bool is_mailbox_file_name(std::string_view folded) {
  // The program's own names, folded as a name formed from an address would be.
  static const std::string own[] = {small_letters(kAccountFile), small_letters(kAccountTemp),
                                    small_letters(kMailboxTemp)};
  if (!files::is_safe_name(folded) || folded.starts_with(kReservedPrefix)) return false;
  return std::find(std::begin(own), std::end(own), folded) == std::end(own);
}

}  // namespace rules
