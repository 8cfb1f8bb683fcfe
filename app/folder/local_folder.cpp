/*
 * Does the mail and account work in this process, by calling the account and mail functions
 * directly, and holds the choice of folder that folder() hands out. That is the LocalFolder until
 * use_folder names another, and again after use_folder(nullptr). The methods keep no state between
 * calls.
 */
#include "app/folder/local_folder.h"

#include <string>

#include "accounts/account_file.h"
#include "mail/compose.h"
#include "mail/mailbox.h"
#include "mail/welcome.h"

namespace app {
namespace {

// Not owned: whoever calls use_folder keeps the object alive while it is in use. It is read
// without a lock, so it has to be set before other threads call folder().
MailFolder* g_folder = nullptr;

}  // namespace

MailFolder& folder() {
  static LocalFolder local;
  return g_folder != nullptr ? *g_folder : local;
}

void use_folder(MailFolder* other) { g_folder = other; }

// check_sign_in takes C strings and a string_view need not be terminated, hence the copies; they
// live until the call returns.
accounts::SignIn LocalFolder::sign_in(std::string_view id, std::string_view password,
                                      accounts::signiu& into) {
  return accounts::check_sign_in(std::string(id).c_str(), std::string(password).c_str(), into);
}

// Nothing to undo, since sign_in stores nothing in this object.
void LocalFolder::sign_out() {}

bool LocalFolder::find_account(accounts::signiu& into, std::string_view address) {
  return accounts::find_account(into, address);
}

accounts::AddressStanding LocalFolder::address_standing(std::string_view address) {
  return accounts::standing_of(address);
}

// The welcome message goes along as a callback, so register_account decides when it is run.
Status LocalFolder::register_account(const accounts::signiu& record) {
  return accounts::register_account(record, [] { mail::defaultmsg(); });
}

Status LocalFolder::deliver(std::string_view recipient, std::string_view inbox,
                            const mail::msg& m) {
  return mail::append_for(std::string(recipient).c_str(), inbox, m, "the address");
}

Status LocalFolder::keep_sent_copy(const mail::msg& m) { return mail::sent_copy(m); }

bool LocalFolder::scan_messages(std::string_view mailbox,
                                const std::function<ScanStep(const mail::msg&)>& visit) {
  return mail::scan_messages(mailbox, visit);
}

Status LocalFolder::delete_messages(std::string_view mailbox, int id, std::size_t listed) {
  return mail::delete_messages(mailbox, id, listed);
}

accounts::Removal LocalFolder::remove_account(std::string_view address) {
  return accounts::remove_account(address);
}

bool LocalFolder::scan_accounts(accounts::signiu& into,
                                const std::function<ScanStep(const accounts::signiu&)>& visit) {
  return accounts::scan_accounts(into, visit);
}

}  // namespace app
