#pragma once
// The service's limits as one connection's session asks for them (folder/session.h): the
// client's counts in the service-wide Limits, its turns at the folder's lock, the disk's
// reserve, and real waits.

#include <string_view>

#include "folder/session.h"
#include "service/config.h"
#include "service/limits.h"
#include "service/turns.h"

namespace service {

class SessionLimits : public folder::SessionLimits {
 public:
  SessionLimits(const Config& config, Limits& limits, Turns& turns, Client client)
      : config_(config), limits_(limits), turns_(turns), client_(std::move(client)) {}

  // The connection now speaks for a front end's client (its tag).
  void retag(Client client) { client_ = std::move(client); }
  const Client& client() const { return client_; }

  SignInPlan before_sign_in(std::string_view account) override;
  void after_sign_in(std::string_view account, bool succeeded) override;
  Status may_register() override;
  void registered() override {}
  Status may_deliver(std::uint64_t bytes) override;
  Status may_write(std::uint64_t bytes) override;
  Status take_turn(const files::LockSet& ranges, folder::TurnKind kind,
                   std::unique_ptr<folder::Turn>* turn) override;
  void pause(std::chrono::milliseconds wait) override;

 private:
  const Config& config_;
  Limits& limits_;
  Turns& turns_;
  Client client_;
  SignInAttempt attempt_;  // the sign-in under way on this connection
};

}  // namespace service
