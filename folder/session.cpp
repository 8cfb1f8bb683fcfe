/*
 * Holds one connection to its signed-in account before work reaches the in-process folder or the
 * rules functions. Signing in sets who_ and owner_, and the ownership checks go by these, not by
 * the owner a caller names; looking up an address and registering need no sign-in. Work that
 * changes files holds a Turn until it is done, while listings and reads take none. A delivery
 * leaves its stamped message in delivered_ for the sent copy, which must follow it and can use it
 * once.
 */
#include "folder/session.h"

#include "base/clock.h"
#include "files/dir_lock.h"
#include "files/fixed_text.h"
#include "files/folder.h"
#include "rules/delivery.h"
#include "rules/lock_sets.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace folder {
namespace {

using rules::Account;
using rules::Message;
using rules::SignIn;

Status refused(std::string_view mailbox, std::string_view why) {
  return Status::error("could not use the mailbox " + std::string(mailbox) + ": " +
                       std::string(why));
}

// A name without a file, or a file that cannot be looked up, counts as 0 bytes, so the first
// message to a new mailbox is measured from nothing.
std::uint64_t file_size(std::string_view mailbox) {
  const auto name = rules::mailbox_file(mailbox);
  files::Entry entry;
  return name && files::look_up(*name, &entry).ok() ? entry.size : 0;
}

}  // namespace

SignIn Session::sign_in(std::string_view id, std::string_view password, Account& into,
                        const std::function<void()>& waiting) {
  // The earlier user is dropped before anything is checked, so a failed attempt leaves nobody
  // signed in.
  sign_out();
  const SessionLimits::SignInPlan plan = limits_.before_sign_in(id);
  // Returns without looking at the password and without after_sign_in, so the limits are not told
  // of an outcome for this attempt.
  if (!plan.allowed.ok()) {
    sign_in_refusal_ = plan.allowed;
    return SignIn::kRefused;
  }
  if (plan.wait.count() > 0) {
    // Called before the pause, so the client hears of the wait while it lasts.
    if (waiting) waiting();
    limits_.pause(plan.wait);
  }
  Account found;
  const SignIn who = rules::check_sign_in(id, password, rules_.admin_password, found);
  limits_.after_sign_in(id, who == SignIn::kUser || who == SignIn::kAdministrator);
  // The caller still gets kUnusable, but the session treats it as nobody signed in, since the
  // other methods test for kRefused only.
  who_ = who == SignIn::kUnusable ? SignIn::kRefused : who;
  if (who == SignIn::kAdministrator) owner_ = rules::kAdministratorId;
  if (who == SignIn::kUser) {
    // Taken from the record found rather than the id typed, so later comparisons use the stored
    // spelling. `into` is filled for a user only and stays as it was for the administrator.
    owner_ = found.email;
    into = found;
  }
  return who;
}

void Session::sign_out() {
  who_ = SignIn::kRefused;
  owner_.clear();
  delivered_.reset();
  sign_in_refusal_ = Status::success();
}

bool Session::find_account(Account& into, std::string_view address) {
  Account found;
  if (!files_.find_account(found, address)) return false;
  // The record is blanked before the address is copied in, so nothing else of the account, nor of
  // what the caller had there, is passed on.
  into = Account{};
  files::set_text(into.email, found.email);
  return true;
}

rules::AddressStanding Session::address_standing(std::string_view address) {
  return files_.address_standing(address);
}

rules::Registered Session::register_account(const Account& record, std::string_view) {
  rules::Registered outcome{limits_.may_register(), Status::success()};
  if (outcome.account.ok())
    outcome.account = limits_.may_write(Account::kImageSize + Message::kImageSize);
  if (!outcome.account.ok()) return outcome;
  // Declared outside the condition so that the turn lasts through the registration below.
  std::unique_ptr<Turn> turn;
  if (outcome.account =
          limits_.take_turn(rules::registration_lock(record.email), TurnKind::kAlone, &turn);
      !outcome.account.ok())
    return outcome;
  outcome = rules::register_account(record, base::local_now());
  // Counted once the account exists, even if its welcome message failed.
  if (outcome.account.ok()) limits_.registered();
  return outcome;
}

Status Session::deliver(std::string_view recipient, std::string_view inbox, const Message& m) {
  // Cleared before the checks, so a refused delivery cannot be followed by a sent copy of an
  // earlier message.
  delivered_.reset();
  if (who_ == SignIn::kRefused) return refused(inbox, "nobody is signed in");
  if (inbox.empty() || inbox != rules::inbox_name(recipient))
    return refused(inbox, "it is not the inbox of " + std::string(recipient));
  if (std::string_view(m.toid) != recipient)
    return refused(inbox, "the message names another recipient than " + std::string(recipient));
  if (Status composed = rules::check_composed(m); !composed.ok()) return composed;
  // A message and its sent copy.
  if (Status allowed = limits_.may_deliver(2 * Message::kImageSize); !allowed.ok()) return allowed;
  // The checks above look at the message as the client sent it; the sender and the date are then
  // replaced by the session's own, and this copy is what both mailboxes get.
  Message sent = m;
  files::set_text(sent.frmid, owner_);
  sent.stamp(base::local_now());
  Status status = within_limit(inbox, [&](const files::AppendCheck& room) {
    return rules::append_for(recipient, inbox, sent, "the address", room);
  });
  if (status.ok()) delivered_ = sent;
  return status;
}

Status Session::keep_sent_copy(const Message&) {
  if (who_ == SignIn::kRefused) return refused(owner_, "nobody is signed in");
  if (!delivered_) return refused(owner_, "no message was just delivered");
  // Taken out before the write, so one delivery gives at most one copy: a second request is
  // refused, even when the first write failed.
  const Message copy = *delivered_;
  delivered_.reset();
  return within_limit(owner_, [&](const files::AppendCheck& room) {
    return rules::keep_sent_copy(owner_, who_ == SignIn::kAdministrator, copy, room);
  });
}

bool Session::scan_messages(std::string_view mailbox,
                            const std::function<ScanStep(const Message&)>& visit) {
  // Another user's mailbox gives the same false as one that cannot be opened.
  return owns(mailbox) && files_.scan_messages(mailbox, visit);
}

bool Session::scan_message_images(std::string_view mailbox, const ImageVisit& visit) {
  return owns(mailbox) && files_.scan_message_images(mailbox, visit);
}

Status Session::delete_messages(std::string_view, std::string_view mailbox, int id,
                                std::span<const Message::Digest> listed) {
  if (!owns(mailbox)) return refused(mailbox, "it is not the signed-in user's");
  std::unique_ptr<Turn> turn;
  if (Status taken = limits_.take_turn(rules::delete_lock(mailbox), TurnKind::kAlone, &turn);
      !taken.ok())
    return taken;
  return files_.delete_messages(owner_, mailbox, id, listed);
}

Status Session::read_mailbox(std::string_view mailbox, const MailboxOpened& opened,
                             const ImageVisit& records) {
  if (!owns(mailbox)) return refused(mailbox, "it is not the signed-in user's");
  return files_.read_mailbox(mailbox, opened, records);
}

rules::Removal Session::remove_account(std::string_view address) {
  // The administrator is refused too, as who_ must be kUser.
  if (who_ != SignIn::kUser || address != owner_) {
    return {Status::error("only the signed-in user's own account can be removed"),
            Status::success()};
  }
  std::unique_ptr<Turn> turn;
  if (Status taken = limits_.take_turn(rules::folder_lock(), TurnKind::kAlone, &turn); !taken.ok())
    return {taken, Status::success()};
  rules::Removal removal = files_.remove_account(address);
  // Only a removed account ends the sign-in; after a failure the user stays signed in and can try
  // again.
  if (removal.account.ok()) sign_out();
  return removal;
}

bool Session::scan_accounts(Account& into, const std::function<ScanStep(const Account&)>& visit) {
  if (who_ != SignIn::kAdministrator) return false;
  return files_.scan_accounts(into, [&](const Account& record) {
    // The password is cleared in a copy, and `into` is overwritten with that copy before the
    // visit, so the visitor finds no password in either.
    Account shown = record;
    files::set_text(shown.pass, "");
    into = shown;
    return visit(shown);
  });
}

int Session::check_folder(bool repair, std::string* report, std::string* error) {
  // Without a check in the rules the administrator gets the same answer, and std::function would
  // throw if called empty.
  if (who_ != SignIn::kAdministrator || !rules_.check) {
    *error = "only the administrator checks the shared folder";
    return 2;
  }
  std::unique_ptr<Turn> turn;
  if (Status taken = limits_.take_turn(rules::folder_lock(), TurnKind::kAlone, &turn);
      !taken.ok()) {
    *error = taken.message();
    return 2;
  }
  return rules_.check(repair, report, error);
}

bool Session::owns(std::string_view mailbox) const {
  // owner_ is empty while nobody is signed in, so the sign-in is tested before any name is
  // compared with it.
  return who_ != SignIn::kRefused && !mailbox.empty() &&
         (mailbox == owner_ || mailbox == rules::inbox_name(owner_));
}

// The mailbox's size is asked under its lock, with what other messages of the same write add.
// The turn is one that other appends to the mailbox share, so that their writes can be one.
Status Session::within_limit(std::string_view mailbox,
                             const std::function<Status(const files::AppendCheck&)>& append) {
  // Asked before the turn, so a refusal for lack of disk space keeps no other work waiting.
  if (Status room = limits_.may_write(Message::kImageSize); !room.ok()) return room;
  std::unique_ptr<Turn> turn;
  const files::LockSet ranges = rules::append_lock(mailbox);
  if (Status taken = limits_.take_turn(ranges, TurnKind::kAppend, &turn); !taken.ok()) return taken;
  return append([&](std::uint64_t bytes_ahead) {
    // Reaching the limit exactly is allowed. With a limit of 1000 and records of 100, 700 on disk
    // and 200 ahead make 1000 and fit; 300 ahead make 1100 and are refused.
    if (file_size(mailbox) + bytes_ahead + Message::kImageSize > rules_.mailbox_limit_bytes) {
      return refused(mailbox, "it is full: a mailbox may not grow past " +
                                  std::to_string(rules_.mailbox_limit_bytes) + " bytes");
    }
    return Status::success();
  });
}

}  // namespace folder
