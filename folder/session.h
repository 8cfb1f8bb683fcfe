#pragma once
// What the folder service allows one client connection: the record work of the account signed
// in on it and nothing else. It keeps who is signed in, so a client cannot claim another
// account: mail goes out under the signed-in owner's name with the service's own date stamp,
// listings and deletes reach the owner's two mailboxes only, removal removes the owner alone,
// and only the administrator gets the user list, without passwords. A looked-up recipient
// comes back as its address alone. Every field a client sends is checked as the screens would
// have made it (rules/registration.h, rules/delivery.h), and the service's limits
// (SessionLimits) are asked before any work.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "files/gathered_append.h"
#include "files/lock_set.h"
#include "folder/local_folder.h"

namespace folder {

inline constexpr std::uint64_t kDefaultMailboxLimit = 64ull << 20;

// A turn at ranges of the folder's lock (the service's fair turns); the work of one request
// runs in it.
class Turn {
 public:
  virtual ~Turn() = default;
};

// Work that holds its turn alone, or an append, whose turn other appends may hold at once:
// their records go in one write (files/gathered_append.h).
enum class TurnKind { kAlone, kAppend };

// What the service counts for the client of one connection. Refusals are errors whose
// message is the reason, said to the client as it stands.
class SessionLimits {
 public:
  virtual ~SessionLimits() = default;

  struct SignInPlan {
    Status allowed;                  // an error: no attempt on the account now
    std::chrono::milliseconds wait;  // before the password may be checked
  };
  virtual SignInPlan before_sign_in(std::string_view account) = 0;
  virtual void after_sign_in(std::string_view account, bool succeeded) = 0;
  virtual Status may_register() = 0;
  virtual void registered() = 0;
  virtual Status may_deliver(std::uint64_t bytes) = 0;
  // Whether the disk keeps its reserve with `bytes` more written.
  virtual Status may_write(std::uint64_t bytes) = 0;
  // A turn for work holding `ranges`; an error (the folder is busy, the service is ending)
  // when no turn came. Appends share their turns with other appends.
  virtual Status take_turn(const files::LockSet& ranges, TurnKind kind,
                           std::unique_ptr<Turn>* turn) = 0;
  // Sleeps for the wait (real time in the service).
  virtual void pause(std::chrono::milliseconds wait) = 0;
};

// The folder's health check as the service runs it (check/check.h): the exit status, the
// report's lines, and why it could not run.
using FolderCheck = std::function<int(bool repair, std::string* report, std::string* error)>;

struct SessionRules {
  std::string admin_password;
  std::uint64_t mailbox_limit_bytes = kDefaultMailboxLimit;
  FolderCheck check;  // none: the check is refused
};

class Session : public MailFolder {
 public:
  Session(SessionRules rules, SessionLimits& limits) : rules_(std::move(rules)), limits_(limits) {
    files_.set_admin_password(rules_.admin_password);
  }

  rules::SignIn sign_in(std::string_view id, std::string_view password, rules::Account& into,
                        const std::function<void()>& waiting) override;
  void sign_out() override;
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
  Status delete_messages(std::string_view owner, std::string_view mailbox, int id,
                         std::span<const rules::Message::Digest> listed) override;
  Status read_mailbox(std::string_view mailbox, const MailboxOpened& opened,
                      const ImageVisit& records) override;
  rules::Removal remove_account(std::string_view address) override;
  bool scan_accounts(rules::Account& into,
                     const std::function<ScanStep(const rules::Account&)>& visit) override;
  void finish_interrupted_work() override {}  // the service did it when it started

  // The folder's health check, for the administrator alone; 2 with the reason otherwise.
  int check_folder(bool repair, std::string* report, std::string* error);

  // The last refusal of a sign-in by the limits, for the client to be told.
  Status sign_in_refusal() const override { return sign_in_refusal_; }

 private:
  bool owns(std::string_view mailbox) const;
  // Runs `append` in a turn, under the folder's lock, unless `mailbox` would grow past the
  // limit or the disk's reserve would go.
  Status within_limit(std::string_view mailbox,
                      const std::function<Status(const files::AppendCheck&)>& append);

  SessionRules rules_;
  SessionLimits& limits_;
  LocalFolder files_;
  rules::SignIn who_ = rules::SignIn::kRefused;
  std::string owner_;  // kAdministratorId, or the signed-in account's address as stored
  std::optional<rules::Message> delivered_;  // the message just delivered, for its sent copy
  Status sign_in_refusal_ = Status::success();
};

// Limits that allow everything at once, for tests of the rules alone and the fuzz target.
class NoLimits : public SessionLimits {
 public:
  SignInPlan before_sign_in(std::string_view) override {
    return {Status::success(), std::chrono::milliseconds(0)};
  }
  void after_sign_in(std::string_view, bool) override {}
  Status may_register() override { return Status::success(); }
  void registered() override {}
  Status may_deliver(std::uint64_t) override { return Status::success(); }
  Status may_write(std::uint64_t) override { return Status::success(); }
  Status take_turn(const files::LockSet&, TurnKind, std::unique_ptr<Turn>* turn) override {
    *turn = std::make_unique<Turn>();
    return Status::success();
  }
  void pause(std::chrono::milliseconds) override {}
};

}  // namespace folder
