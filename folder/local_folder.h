#pragma once
// The mail folder in-process: the account file and the mailboxes of the folder the program
// runs in, through the folder's rules themselves.

#include <string>

#include "folder/mail_folder.h"

namespace folder {

class LocalFolder : public MailFolder {
 public:
  // The password the administrator signs in with (an empty one signs nobody in).
  void set_admin_password(std::string password) { admin_password_ = std::move(password); }

  rules::SignIn sign_in(std::string_view id, std::string_view password, rules::Account& into,
                        const std::function<void()>& waiting) override;
  void sign_out() override;
  bool gone() override;
  bool find_account(rules::Account& into, std::string_view address) override;
  rules::AddressStanding address_standing(std::string_view address) override;
  rules::Registered register_account(const rules::Account& record,
                                     std::string_view welcome_to) override;
  Status deliver(std::string_view recipient, std::string_view inbox,
                 const rules::Message& m) override;
  Status keep_sent_copy(const rules::Message& m) override;
  bool scan_messages(std::string_view mailbox,
                     const std::function<ScanStep(const rules::Message&)>& visit) override;
  bool scan_message_images(std::string_view mailbox, const ImageVisit& visit) override;
  bool list_message_images(std::string_view mailbox, const ImageVisit& visit,
                           std::unique_ptr<ListedMessages>* listed) override;
  Status delete_messages(std::string_view owner, std::string_view mailbox, int id,
                         std::span<const rules::Message::Digest> listed) override;
  Status read_mailbox(std::string_view mailbox, const MailboxOpened& opened,
                      const ImageVisit& records) override;
  Status open_mailbox_parts(std::string_view mailbox,
                            std::unique_ptr<MailboxParts>* parts) override;
  rules::Removal remove_account(std::string_view address) override;
  bool scan_accounts(rules::Account& into,
                     const std::function<ScanStep(const rules::Account&)>& visit) override;
  void finish_interrupted_work() override;

 private:
  std::string admin_password_;
};

// The in-process folder that current() falls back on.
LocalFolder& local();

}  // namespace folder
