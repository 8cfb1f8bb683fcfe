/*
 * Declares a MailFolder whose work is done in this process, with no fields added here, so whatever
 * lasts between calls lies outside it. Callers reach it through the base interface. Single records
 * come back in an `into` the caller owns, while scans hand their records to a callback whose
 * ScanStep answer decides whether they go on.
 */
#pragma once
// The mail folder in-process: the account file and the mailboxes of the folder the program
// runs in, through the account and mailbox functions themselves.

#include "mail/folder.h"

namespace mail {

class LocalFolder : public MailFolder {
 public:
  accounts::SignIn sign_in(std::string_view id, std::string_view password,
                           accounts::signiu& into) override;
  void sign_out() override;
  bool find_account(accounts::signiu& into, std::string_view address) override;
  accounts::AddressStanding address_standing(std::string_view address) override;
  Status register_account(const accounts::signiu& record) override;
  Status deliver(std::string_view recipient, std::string_view inbox, const mail::msg& m) override;
  Status keep_sent_copy(const mail::msg& m) override;
  bool scan_messages(std::string_view mailbox,
                     const std::function<ScanStep(const mail::msg&)>& visit) override;
  bool scan_message_images(
      std::string_view mailbox,
      const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) override;
  // `listed` counts records from the front of the mailbox: with 3, a fourth record of the same id
  // stays.
  Status delete_messages(std::string_view mailbox, int id, std::size_t listed) override;
  Status read_mailbox(
      std::string_view mailbox, const MailboxOpened& opened,
      const std::function<ScanStep(std::span<const std::uint8_t>)>& records) override;
  accounts::Removal remove_account(std::string_view address) override;
  bool scan_accounts(accounts::signiu& into,
                     const std::function<ScanStep(const accounts::signiu&)>& visit) override;
};

}  // namespace mail
