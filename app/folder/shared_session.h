#pragma once
// What the shared folder's helper allows one screen process: the record work of the account
// signed in with it and nothing else. It keeps who is signed in, so the screen process cannot
// claim another account: mail goes out under the signed-in owner's name with the helper's own
// date stamp, listings and deletes reach the owner's two mailboxes only, removal removes the
// owner alone, and only the administrator gets the user list, without passwords. A looked-up
// recipient comes back as its address alone. A new account's welcome message is the helper's
// own, greeting the name the account was registered with.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "mail/local_folder.h"

namespace app {

using base::Status;
using files::ScanStep;

// A sign-in is answered only after this pause, whether it succeeds or not: a pause after
// failures alone would tell a failure early to whoever kills the program while it lasts.
inline constexpr std::chrono::milliseconds kSignInPause{2000};
inline constexpr std::uint64_t kDefaultMailboxLimit = 64ull << 20;

struct SharedRules {
  std::string admin_password;
  std::uint64_t mailbox_limit_bytes = kDefaultMailboxLimit;
  std::function<void()> sign_in_pause;  // sleeps kSignInPause in the helper
};

class SharedSession : public mail::MailFolder {
 public:
  explicit SharedSession(SharedRules rules) : rules_(std::move(rules)) {}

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
  Status delete_messages(std::string_view mailbox, int id, std::size_t listed) override;
  Status read_mailbox(
      std::string_view mailbox, const mail::MailboxOpened& opened,
      const std::function<ScanStep(std::span<const std::uint8_t>)>& records) override;
  accounts::Removal remove_account(std::string_view address) override;
  bool scan_accounts(accounts::signiu& into,
                     const std::function<ScanStep(const accounts::signiu&)>& visit) override;

 private:
  bool owns(std::string_view mailbox) const;
  // Runs `append` under the folder's lock unless `mailbox` would grow past the limit.
  Status within_limit(std::string_view mailbox, const std::function<Status()>& append);

  SharedRules rules_;
  mail::LocalFolder files_;
  accounts::SignIn who_ = accounts::SignIn::kRefused;
  std::string owner_;                   // "admin", or the signed-in account's address as stored
  std::optional<mail::msg> delivered_;  // the message just delivered, for its sent copy
};

}  // namespace app
