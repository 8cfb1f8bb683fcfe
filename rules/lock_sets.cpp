#include "rules/lock_sets.h"

#include <string>

#include "rules/names.h"

namespace rules {
namespace {

// A mailbox's file as the file work names it; a name no mailbox file can have is refused by
// that work, which then changes nothing, so the range it takes does not matter.
std::string file_of(std::string_view mailbox) {
  return mailbox_file(mailbox).value_or(std::string(mailbox));
}

}  // namespace

files::LockSet append_lock(std::string_view mailbox) { return {file_of(mailbox)}; }

files::LockSet delete_lock(std::string_view mailbox) { return {file_of(mailbox), kMailboxTemp}; }

files::LockSet registration_lock(std::string_view address) {
  return {kAccountFile, file_of(inbox_name(address))};
}

files::LockSet folder_lock() { return files::LockSet::whole(); }

}  // namespace rules
