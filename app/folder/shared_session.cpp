#include "app/folder/shared_session.h"

#include <sys/stat.h>

#include "accounts/account_file.h"
#include "files/dir_lock.h"
#include "files/fixed_text.h"
#include "files/names.h"
#include "mail/mailbox.h"

namespace app {
namespace {

using accounts::signiu;
using mail::msg;

Status refused(std::string_view mailbox, std::string_view why) {
  return Status::error("could not use the mailbox " + std::string(mailbox) + ": " +
                       std::string(why));
}

std::uint64_t file_size(std::string_view mailbox) {
  const auto name = files::address_file_name(mailbox);
  struct stat st {};
  return name && ::stat(name->c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

SignedIn SharedSession::sign_in(std::string_view id, std::string_view password, signiu& into) {
  if (rules_.sign_in_pause) rules_.sign_in_pause();
  sign_out();
  if (id == "admin" && !rules_.admin_password.empty() && rules_.admin_password == password) {
    who_ = SignedIn::kAdmin;
    owner_ = "admin";
  } else if (accounts::find_signin(into, id, password)) {
    who_ = SignedIn::kUser;
    owner_ = into.reteid();
  }
  return who_;
}

void SharedSession::sign_out() {
  who_ = SignedIn::kNobody;
  owner_.clear();
  delivered_.reset();
}

bool SharedSession::find_account(signiu& into, std::string_view address) {
  signiu found;
  if (!files_.find_account(found, address)) return false;
  into = signiu{};
  files::set_text(into.email, found.email);
  return true;
}

Status SharedSession::register_account(const signiu& record) {
  if (!files::is_safe_name(record.email))
    return Status::error("the address " + std::string(record.email) + " can name no mailbox");
  Status status = files_.register_account(record);
  if (status.ok()) {
    registered_ = record.email;
    registered_name_ = std::string(record.fname) + " " + record.lname;
  }
  return status;
}

Status SharedSession::deliver_welcome(std::string_view address, const msg& m) {
  if (!registered_ || *registered_ != address)
    return refused(mail::inbox_name(address), "no account was just registered under that address");
  registered_.reset();
  msg welcome = m;
  char name[40];  // the display name as the screens keep it
  files::set_text(name, registered_name_);
  welcome.setdefaultmsg(name);
  return append_within_limit(mail::inbox_name(address), welcome);
}

Status SharedSession::deliver(std::string_view inbox, const msg& m) {
  delivered_.reset();
  if (who_ == SignedIn::kNobody) return refused(inbox, "nobody is signed in");
  signiu recipient;
  if (inbox.size() < 2 || inbox[0] != 's' || !files_.find_account(recipient, inbox.substr(1)))
    return refused(inbox, "it is no registered address's inbox");
  msg sent = m;
  files::set_text(sent.frmid, owner_);
  sent.gettime();
  Status status = append_within_limit(inbox, sent);
  if (status.ok()) delivered_ = sent;
  return status;
}

Status SharedSession::keep_sent_copy(std::string_view sent, const msg&) {
  if (who_ == SignedIn::kNobody || sent != owner_)
    return refused(sent, "it is not the sender's sent mail");
  if (!delivered_) return refused(sent, "no message was just delivered");
  const msg copy = *delivered_;
  delivered_.reset();
  return append_within_limit(sent, copy);
}

bool SharedSession::scan_messages(std::string_view mailbox,
                                  const std::function<ScanStep(const msg&)>& visit) {
  return owns(mailbox) && files_.scan_messages(mailbox, visit);
}

Status SharedSession::delete_messages(std::string_view mailbox, int id) {
  if (!owns(mailbox)) return refused(mailbox, "it is not the signed-in user's");
  return files_.delete_messages(mailbox, id);
}

Removal SharedSession::remove_account(std::string_view address) {
  if (who_ != SignedIn::kUser || address != owner_)
    return {Status::error("only the signed-in user's own account can be removed"), false};
  Removal removal = files_.remove_account(address);
  if (removal.records.ok()) sign_out();
  return removal;
}

bool SharedSession::scan_accounts(signiu& into,
                                  const std::function<ScanStep(const signiu&)>& visit) {
  if (who_ != SignedIn::kAdmin) return false;
  return files_.scan_accounts(into, [&](const signiu& record) {
    signiu shown = record;
    files::set_text(shown.pass, "");
    into = shown;
    return visit(shown);
  });
}

bool SharedSession::owns(std::string_view mailbox) const {
  return who_ != SignedIn::kNobody && !mailbox.empty() &&
         (mailbox == owner_ || mailbox == mail::inbox_name(owner_));
}

Status SharedSession::append_within_limit(std::string_view mailbox, const msg& m) {
  return files::with_dir_lock([&] {
    if (file_size(mailbox) + msg::kImageSize > rules_.mailbox_limit_bytes) {
      return refused(mailbox, "it is full: a mailbox may not grow past " +
                                  std::to_string(rules_.mailbox_limit_bytes) + " bytes");
    }
    return mail::append_message(mailbox, m);
  });
}

}  // namespace app
