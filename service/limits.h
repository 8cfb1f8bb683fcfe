#pragma once
// What each client of the folder service may do, counted for all its connections at once:
// sign-in attempts, registrations, bytes of mail sent, connections. A client is a login (its
// uid), or one tagged client of a front end (the front end's uid and the tag it gave). Every
// count lives in one object shared by the service's threads; time comes from a Clock, so tests
// step it. Hourly counts run in windows of an hour from a client's first counted event.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

#include "base/status.h"
#include "service/config.h"

namespace service {

using TimePoint = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

class SteadyClock : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

struct Client {
  uid_t uid = 0;
  std::string tag;  // empty for a login's own connections
  auto operator<=>(const Client&) const = default;
};

class Limits;

// One sign-in attempt of a client at an account, under way. Only one attempt of a client at an
// account is under way at a time, so guesses made side by side wait their turn like guesses
// made one after another. The service tells the client wait(), waits it out, and only then
// checks the password and reports the outcome. Dropped without an outcome (the client hung up
// while waiting), it counts for nothing.
class SignInAttempt {
 public:
  SignInAttempt() = default;
  SignInAttempt(SignInAttempt&& other) noexcept;
  SignInAttempt& operator=(SignInAttempt&& other) noexcept;
  ~SignInAttempt();

  // How long to wait, from when the attempt began, before the password is checked.
  std::chrono::milliseconds wait() const { return wait_; }
  // A success clears the client's failures at the account; a failure makes its next wait longer.
  void succeeded();
  void failed();

 private:
  friend class Limits;
  void finish(bool success);

  Limits* limits_ = nullptr;
  Client client_;
  std::string account_;
  std::chrono::milliseconds wait_{0};
};

// A connection counted for its client and in the total, for as long as the object lives.
class ConnectionSlot {
 public:
  ConnectionSlot() = default;
  ConnectionSlot(ConnectionSlot&& other) noexcept;
  ConnectionSlot& operator=(ConnectionSlot&& other) noexcept;
  ~ConnectionSlot();

 private:
  friend class Limits;
  void release();

  Limits* limits_ = nullptr;
  Client client_;
};

class Limits {
 public:
  Limits(const Config& config, const Clock& clock) : config_(config), clock_(clock) {}
  Limits(const Limits&) = delete;
  Limits& operator=(const Limits&) = delete;

  // Begins an attempt at `account` (letter case ignored). Refused while the client has another
  // attempt there under way, and for the rest of the hour once it has failed too often.
  Status begin_sign_in(const Client& client, std::string_view account, SignInAttempt* attempt);
  // Counts one registration of the client, when it has some left this hour.
  Status take_registration(const Client& client);
  // Counts a message of `bytes` sent by the client, when its hourly allowance has room for it.
  Status take_sent_bytes(const Client& client, std::uint64_t bytes);
  // Counts a connection, when neither the client's count nor the total is full.
  Status connect(const Client& client, ConnectionSlot* slot);

 private:
  friend class SignInAttempt;
  friend class ConnectionSlot;

  struct Hourly {
    TimePoint start{};
    std::uint64_t used = 0;
  };
  struct Failures {
    int in_a_row = 0;
    TimePoint last{};
    bool under_way = false;
  };
  using Pair = std::tuple<Client, std::string>;

  std::uint64_t& current(std::map<Client, Hourly>& counts, const Client& client, TimePoint now);
  std::uint64_t& current(Hourly& hourly, TimePoint now);
  std::string hour_ends(const Hourly& hourly, TimePoint now) const;
  std::chrono::milliseconds backoff(int in_a_row) const;
  void finish_sign_in(const Client& client, const std::string& account, bool checked,
                      bool success);
  void forget_old(TimePoint now);

  const Config config_;
  const Clock& clock_;
  std::mutex mutex_;
  std::map<Pair, Failures> pairs_;
  std::map<std::string, Hourly> account_failures_;
  std::map<Client, Hourly> client_failures_;
  std::map<Client, Hourly> registrations_;
  std::map<Client, Hourly> sent_bytes_;
  std::map<Client, int> connections_;
  int connections_all_ = 0;
  TimePoint next_sweep_{};
};

}  // namespace service
