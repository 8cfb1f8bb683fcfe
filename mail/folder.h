#pragma once
// The record work of the mail folder, as the screens ask for it. Every screen reaches the
// account file and the mailboxes through folder() alone, so one code path serves both ways of
// running: in-process on the folder of the program's files (mail/local_folder.h), or
// through the helper process that alone may use the shared folder of every user
// (app/folder/client.h), which answers only for the account signed in with it.
//
// Mailboxes are named as the screens name them ("s" and an address for an inbox, the address
// itself for a sent file); the helper refuses every name that is not the signed-in owner's.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "accounts/login.h"
#include "accounts/new_account.h"
#include "accounts/removal.h"
#include "accounts/signiu.h"
#include "base/status.h"
#include "files/record_file.h"
#include "mail/msg.h"

namespace mail {

using base::Status;
using files::ScanStep;

// What read_mailbox tells of a mailbox once it is open: its modification time, and its
// records up to the noted length.
using MailboxOpened = std::function<ScanStep(std::int64_t modified, std::uint64_t records)>;

class MailFolder {
 public:
  virtual ~MailFolder() = default;

  // The sign-in check (accounts::check_sign_in); the account signed in is left in `into`.
  virtual accounts::SignIn sign_in(std::string_view id, std::string_view password,
                                   accounts::signiu& into) = 0;
  // Nobody is signed in any more.
  virtual void sign_out() = 0;

  // Whether the address is registered; the first record of it is left in `into` (in the
  // shared folder only its address: another account's record is not the caller's to see).
  virtual bool find_account(accounts::signiu& into, std::string_view address) = 0;
  // Whether a new account may take the address (accounts::standing_of).
  virtual accounts::AddressStanding address_standing(std::string_view address) = 0;
  // Adds the account if its address is still free and, under the same lock, its welcome
  // message (accounts::register_account, mail::defaultmsg).
  virtual Status register_account(const accounts::signiu& record) = 0;

  // Adds the message to `inbox`, the inbox of `recipient`, while the recipient is registered
  // (mail::append_for), sent by the mailbox owner.
  virtual Status deliver(std::string_view recipient, std::string_view inbox,
                         const mail::msg& m) = 0;
  // Adds the message just delivered to the sender's sent file (mail::sent_copy).
  virtual Status keep_sent_copy(const mail::msg& m) = 0;
  // Hands the owner's mailbox to `visit` record by record (mail::scan_messages); false when
  // it cannot be opened. `visit` makes no request of the folder itself: through the helper
  // the records are still arriving.
  virtual bool scan_messages(std::string_view mailbox,
                             const std::function<ScanStep(const mail::msg&)>& visit) = 0;
  // The same records as their undecoded images, whole ones back to back, one or more at a
  // visit, for a listing that reads only the fields its rows show.
  virtual bool scan_message_images(
      std::string_view mailbox,
      const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) = 0;
  // The owner's mailbox rewritten without the records of the id among the first `listed`
  // (mail::delete_messages).
  virtual Status delete_messages(std::string_view mailbox, int id, std::size_t listed) = 0;
  // The owner's mailbox for an export: opened, and its length and modification time noted,
  // under the folder's lock, then read up to that length without it, so that a slow reader
  // holds nobody up (a rewrite puts a new file in its place, an append adds after the length).
  // `opened` is told the modification time (now, for a mailbox that is not there) and how many
  // whole records that length holds before any record, and may stop there; `records` gets
  // whole record images back to back, in file order. The Status says why the mailbox could not
  // be opened or read to its noted length.
  virtual Status read_mailbox(
      std::string_view mailbox, const MailboxOpened& opened,
      const std::function<ScanStep(std::span<const std::uint8_t>)>& records) = 0;

  // The signed-in user's account and both mailbox files (accounts::remove_account).
  virtual accounts::Removal remove_account(std::string_view address) = 0;
  // Every account record in turn, for the administrator's user list (in the shared folder
  // without passwords); false when the account file cannot be opened.
  virtual bool scan_accounts(accounts::signiu& into,
                             const std::function<ScanStep(const accounts::signiu&)>& visit) = 0;
};

// The folder in force: the program's own files in-process unless use_folder() set another.
MailFolder& folder();
// Makes `other` the folder in force (nullptr: the in-process one again). It must outlive its use.
void use_folder(MailFolder* other);

}  // namespace mail
