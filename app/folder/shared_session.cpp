/*
 * Puts the rules of a signed-in session in front of the plain file operations. sign_in sets who_
 * and owner_, and these decide what later requests may read, delete or send; finding or
 * registering an account needs no sign-in. Appends go through within_limit, which holds a mailbox
 * to its size limit. A delivery leaves its message in delivered_, from which keep_sent_copy makes
 * the sender's copy, so the two must be called in that order.
 */
#include "app/folder/shared_session.h"

#include <sys/stat.h>

#include "accounts/account_file.h"
#include "files/dir_lock.h"
#include "files/fixed_text.h"
#include "files/names.h"
#include "mail/compose.h"
#include "mail/mailbox.h"

namespace app {
namespace {

using accounts::SignIn;
using accounts::signiu;
using mail::msg;

Status refused(std::string_view mailbox, std::string_view why) {
  return Status::error("could not use the mailbox " + std::string(mailbox) + ": " +
                       std::string(why));
}

// A missing file, or a name that can be no mailbox file, counts as 0 bytes, so a mailbox not yet
// made has its whole limit free.
std::uint64_t file_size(std::string_view mailbox) {
  const auto name = mail::mailbox_file(mailbox);
  struct stat st {};
  return name && ::stat(name->c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

}  // namespace

SignIn SharedSession::sign_in(std::string_view id, std::string_view password, signiu& into) {
  // The pause comes before either password check, so its length tells nothing of the outcome.
  if (rules_.sign_in_pause) rules_.sign_in_pause();
  // Signing out first means a failed attempt leaves nobody signed in, not the previous user.
  sign_out();
  // An empty administrator password in the rules turns this branch off; the id is then looked up
  // among the accounts like any other.
  if (id == "admin" && !rules_.admin_password.empty() && rules_.admin_password == password) {
    who_ = SignIn::kAdministrator;
    owner_ = "admin";
  } else {
    bool found = false;
    if (!accounts::find_signin(into, id, password, &found).ok()) return SignIn::kUnusable;
    if (found) {
      who_ = SignIn::kUser;
      owner_ = into.reteid();
    }
  }
  return who_;
}

void SharedSession::sign_out() {
  who_ = SignIn::kRefused;
  owner_.clear();
  // Otherwise the next user to sign in could file the previous user's message as a sent copy.
  delivered_.reset();
}

bool SharedSession::find_account(signiu& into, std::string_view address) {
  signiu found;
  if (!files_.find_account(found, address)) return false;
  // Only the address is passed on; the other fields, the password among them, stay blank.
  into = signiu{};
  files::set_text(into.email, found.email);
  return true;
}

accounts::AddressStanding SharedSession::address_standing(std::string_view address) {
  return files_.address_standing(address);
}

Status SharedSession::register_account(const signiu& record) {
  if (!files::is_safe_name(record.email))
    return Status::error("the address " + std::string(record.email) + " can name no mailbox");
  return accounts::register_account(record, [&] {
    msg welcome;
    char name[40];  // the display name as the screens keep it
    files::set_text(name, std::string(record.fname) + " " + record.lname);
    welcome.setdefaultmsg(name);
    // The result of this append is dropped, so a welcome that does not fit in the mailbox is not
    // reported as a failed registration.
    const std::string inbox = mail::inbox_name(record.email);
    (void)within_limit(inbox, [&] { return mail::append_message(inbox, welcome); });
  });
}

Status SharedSession::deliver(std::string_view recipient, std::string_view inbox, const msg& m) {
  // Cleared before anything can fail, so that after a refused delivery keep_sent_copy does not
  // find an older message.
  delivered_.reset();
  if (who_ == SignIn::kRefused) return refused(inbox, "nobody is signed in");
  if (inbox.empty() || inbox != mail::inbox_name(recipient))
    return refused(inbox, "it is not the inbox of " + std::string(recipient));
  msg sent = m;
  // The sender is taken from the session, whatever the request had in this field.
  files::set_text(sent.frmid, owner_);
  sent.gettime();
  const std::string to(recipient);
  Status status =
      within_limit(inbox, [&] { return mail::append_for(to.c_str(), inbox, sent, "the address"); });
  if (status.ok()) delivered_ = sent;
  return status;
}

// The message passed in is ignored in favour of the one delivered, so the copy cannot differ from
// what was sent.
Status SharedSession::keep_sent_copy(const msg&) {
  if (who_ == SignIn::kRefused) return refused(owner_, "nobody is signed in");
  if (!delivered_) return refused(owner_, "no message was just delivered");
  const msg copy = *delivered_;
  // Cleared before the append, so one delivery gives at most one copy, even when the append fails.
  delivered_.reset();
  return within_limit(owner_, [&] {
    if (who_ == SignIn::kAdministrator) return mail::append_message(owner_, copy);
    return mail::append_for(owner_.c_str(), owner_, copy, "your address");
  });
}

bool SharedSession::scan_messages(std::string_view mailbox,
                                  const std::function<ScanStep(const msg&)>& visit) {
  return owns(mailbox) && files_.scan_messages(mailbox, visit);
}

bool SharedSession::scan_message_images(
    std::string_view mailbox, const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  return owns(mailbox) && files_.scan_message_images(mailbox, visit);
}

Status SharedSession::delete_messages(std::string_view mailbox, int id, std::size_t listed) {
  if (!owns(mailbox)) return refused(mailbox, "it is not the signed-in user's");
  return files_.delete_messages(mailbox, id, listed);
}

Status SharedSession::read_mailbox(
    std::string_view mailbox, const mail::MailboxOpened& opened,
    const std::function<ScanStep(std::span<const std::uint8_t>)>& records) {
  if (!owns(mailbox)) return refused(mailbox, "it is not the signed-in user's");
  return files_.read_mailbox(mailbox, opened, records);
}

accounts::Removal SharedSession::remove_account(std::string_view address) {
  if (who_ != SignIn::kUser || address != owner_) {
    return {Status::error("only the signed-in user's own account can be removed"),
            Status::success()};
  }
  accounts::Removal removal = files_.remove_account(address);
  // Depends on the account alone: once it is gone the session ends, even if its mailboxes could
  // not be removed.
  if (removal.account.ok()) sign_out();
  return removal;
}

bool SharedSession::scan_accounts(signiu& into,
                                  const std::function<ScanStep(const signiu&)>& visit) {
  if (who_ != SignIn::kAdministrator) return false;
  return files_.scan_accounts(into, [&](const signiu& record) {
    signiu shown = record;
    // The password is blanked in a copy, and both `into` and the visitor get that copy.
    files::set_text(shown.pass, "");
    into = shown;
    return visit(shown);
  });
}

// A user has two mailboxes: the one named by owner_, which takes the sent copies, and the inbox.
// An empty name is refused outright.
bool SharedSession::owns(std::string_view mailbox) const {
  return who_ != SignIn::kRefused && !mailbox.empty() &&
         (mailbox == owner_ || mailbox == mail::inbox_name(owner_));
}

// The size is tested and the message appended under one lock, so nobody else holding that lock can
// grow the file in between. With a limit of 10000 bytes and images of 400, a file of 9600 still
// takes one more and ends exactly at the limit; one of 9601 is refused.
Status SharedSession::within_limit(std::string_view mailbox,
                                   const std::function<Status()>& append) {
  return files::with_dir_lock([&] {
    if (file_size(mailbox) + msg::kImageSize > rules_.mailbox_limit_bytes) {
      return refused(mailbox, "it is full: a mailbox may not grow past " +
                                  std::to_string(rules_.mailbox_limit_bytes) + " bytes");
    }
    return append();
  });
}

}  // namespace app
