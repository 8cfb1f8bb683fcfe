#pragma once
// The record work of the mail folder, as the screens, export and check ask for it. Everything
// above reaches the account file and the mailboxes through current() alone, so one code path
// serves both ways of running: in-process on the folder of the program's files
// (folder/local_folder.h), or through the folder service that alone may use the shared folder
// of every user (folder/client.h), which answers only for the account signed in with it.
//
// Mailboxes are named as the screens name them ("s" and an address for an inbox, the address
// itself for a sent file); the service refuses every name that is not the signed-in owner's.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "base/status.h"
#include "files/record_file.h"
#include "folder/listed_messages.h"
#include "folder/mailbox_parts.h"
#include "rules/account.h"
#include "rules/address.h"
#include "rules/message.h"
#include "rules/registration.h"
#include "rules/removal.h"
#include "rules/sign_in.h"

namespace folder {

using base::Status;
using files::ScanStep;

// What read_mailbox tells of a mailbox once it is open: its modification time, and its
// records up to the noted length.
using MailboxOpened = std::function<ScanStep(std::int64_t modified, std::uint64_t records)>;
using ImageVisit = std::function<ScanStep(std::span<const std::uint8_t>)>;

class MailFolder {
 public:
  virtual ~MailFolder() = default;

  // The sign-in check (rules::check_sign_in); the account signed in is left in `into`. When
  // the answer must wait (failed attempts before), `waiting` is called first, so that the
  // screen can say so while it lasts.
  virtual rules::SignIn sign_in(std::string_view id, std::string_view password,
                                rules::Account& into, const std::function<void()>& waiting) = 0;
  // Why the last sign-in was refused before its password was looked at (the service's limits
  // on attempts), for the screen to say; success when it was not.
  virtual Status sign_in_refusal() const { return Status::success(); }
  // Nobody is signed in any more.
  virtual void sign_out() = 0;

  // Whether the folder itself is gone (removed while the program runs), so that a missing
  // account or mailbox means nothing. Through the service, the service's own business.
  virtual bool gone() { return false; }
  // Whether the address is registered; the first record of it is left in `into` (through the
  // service only its address: another account's record is not the caller's to see).
  virtual bool find_account(rules::Account& into, std::string_view address) = 0;
  // Whether a new account may take the address (rules::standing_of).
  virtual rules::AddressStanding address_standing(std::string_view address) = 0;
  // Adds the account and its welcome message (rules::register_account); `welcome_to` is the
  // recipient the screens' working message holds, which the welcome keeps in a folder of
  // one's own (through the service it is empty).
  virtual rules::Registered register_account(const rules::Account& record,
                                             std::string_view welcome_to) = 0;

  // Adds the message to `inbox`, the inbox of `recipient`, while the recipient is registered
  // (rules::append_for), sent by the mailbox owner.
  virtual Status deliver(std::string_view recipient, std::string_view inbox,
                         const rules::Message& m) = 0;
  // Adds the message just delivered to the sender's sent file (rules::keep_sent_copy).
  virtual Status keep_sent_copy(const rules::Message& m) = 0;
  // Hands the owner's mailbox to `visit` record by record; false when it cannot be opened.
  // `visit` makes no request of the folder itself: through the service the records are still
  // arriving.
  virtual bool scan_messages(std::string_view mailbox,
                             const std::function<ScanStep(const rules::Message&)>& visit) = 0;
  // The same records as their undecoded images, whole ones back to back, one or more at a
  // visit, for a listing that reads only the fields its rows show.
  virtual bool scan_message_images(std::string_view mailbox, const ImageVisit& visit) = 0;
  // scan_message_images for a listing that a delete by id may follow: once the mailbox is
  // opened, *listed tells that delete the digests of the records handed over. Here every
  // record is digested as it passes; the in-process folder keeps the file open instead.
  virtual bool list_message_images(std::string_view mailbox, const ImageVisit& visit,
                                   std::unique_ptr<ListedMessages>* listed);
  // The owner's mailbox rewritten without the records of the id that the listing showed,
  // known by their digests, while the owner is registered (rules::delete_for): not_found, and
  // nothing changed, when the account no longer exists. `owner` is the mailbox owner the
  // screens know; the service goes by the signed-in account instead.
  virtual Status delete_messages(std::string_view owner, std::string_view mailbox, int id,
                                 std::span<const rules::Message::Digest> listed) = 0;
  // The owner's mailbox for an export: opened, and its length and modification time noted,
  // under the folder's lock, then read up to that length without it, so that a slow reader
  // holds nobody up (a rewrite puts a new file in its place, an append adds after the length).
  // `opened` is told the modification time (now, for a mailbox that is not there) and how many
  // whole records that length holds before any record, and may stop there; `records` gets
  // whole record images back to back, in file order. The Status says why the mailbox could not
  // be opened or read to its noted length.
  virtual Status read_mailbox(std::string_view mailbox, const MailboxOpened& opened,
                              const ImageVisit& records) = 0;
  // The owner's mailbox for an export that reads it in parts (folder/mailbox_parts.h), opened
  // as read_mailbox opens it. Where records can only be handed over in order, as through the
  // service, *parts is left empty: read_mailbox is the way.
  virtual Status open_mailbox_parts(std::string_view mailbox,
                                    std::unique_ptr<MailboxParts>* parts) {
    (void)mailbox;
    parts->reset();
    return Status::success();
  }

  // The signed-in user's account and both mailbox files (rules::remove_account).
  virtual rules::Removal remove_account(std::string_view address) = 0;
  // Every account record in turn, for the administrator's user list (through the service
  // without passwords); false when the account file cannot be opened.
  virtual bool scan_accounts(rules::Account& into,
                             const std::function<ScanStep(const rules::Account&)>& visit) = 0;
  // A removal an earlier run could not finish, finished before anyone signs in (a failure is
  // met again, under the lock, by the next registration or removal). The service does it
  // itself when it starts.
  virtual void finish_interrupted_work() = 0;
};

// The folder in force: the in-process one (local()) unless use() set another.
MailFolder& current();
// Makes `other` the folder in force (nullptr: the in-process one again). It must outlive its use.
void use(MailFolder* other);

}  // namespace folder
