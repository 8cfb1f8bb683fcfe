#include "app/folder/local_folder.h"

#include "accounts/account_file.h"
#include "app/settings.h"
#include "mail/mailbox.h"

namespace app {
namespace {

MailFolder* g_folder = nullptr;

}  // namespace

MailFolder& folder() {
  static LocalFolder local;
  return g_folder != nullptr ? *g_folder : local;
}

void use_folder(MailFolder* other) { g_folder = other; }

SignedIn LocalFolder::sign_in(std::string_view id, std::string_view password,
                              accounts::signiu& into) {
  if (id == "admin" && settings().admin_password == password) return SignedIn::kAdmin;
  return accounts::find_signin(into, id, password) ? SignedIn::kUser : SignedIn::kNobody;
}

bool LocalFolder::find_account(accounts::signiu& into, std::string_view address) {
  return accounts::find_account(into, address);
}

Status LocalFolder::register_account(const accounts::signiu& record) {
  return accounts::register_account(record);
}

Status LocalFolder::deliver_welcome(std::string_view address, const mail::msg& m) {
  return mail::append_message(mail::inbox_name(address), m);
}

Status LocalFolder::deliver(std::string_view inbox, const mail::msg& m) {
  return mail::append_message(inbox, m);
}

Status LocalFolder::keep_sent_copy(std::string_view sent, const mail::msg& m) {
  return mail::append_message(sent, m);
}

bool LocalFolder::scan_messages(std::string_view mailbox,
                                const std::function<ScanStep(const mail::msg&)>& visit) {
  return mail::scan_messages(mailbox, visit);
}

Status LocalFolder::delete_messages(std::string_view mailbox, int id) {
  return mail::delete_messages(mailbox, id);
}

Removal LocalFolder::remove_account(std::string_view address) {
  Status records = accounts::remove_account_records(address);
  if (!records.ok()) return {std::move(records), false};
  const bool sent_gone = mail::remove_mailbox(address).ok();
  const bool inbox_gone = mail::remove_mailbox(mail::inbox_name(address)).ok();
  return {std::move(records), sent_gone && inbox_gone};
}

bool LocalFolder::scan_accounts(accounts::signiu& into,
                                const std::function<ScanStep(const accounts::signiu&)>& visit) {
  return accounts::scan_accounts(into, visit);
}

}  // namespace app
