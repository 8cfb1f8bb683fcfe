/*
 * Keeps the service's shared counts of failed sign-ins, registrations, mail sent and open
 * connections, and refuses or delays what goes over the configured limits. A sign-in starts in
 * begin_sign_in, which hands out a SignInAttempt carrying the wait to observe; its outcome comes
 * back through finish_sign_in. A connection is held by a ConnectionSlot that gives its place back
 * when destroyed, so Limits has to outlive both kinds of handle. The tables are touched only with
 * mutex_ held, and current, hour_ends and forget_old leave the locking to their callers.
 */
#include "service/limits.h"

#include <algorithm>
#include <utility>

namespace service {
namespace {

constexpr std::chrono::hours kHour(1);

// Makes "Alice" and "alice" share one count. Only A to Z change, whatever the locale; other bytes
// pass through as they are.
std::string folded(std::string_view account) {
  std::string s(account);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

}  // namespace

SignInAttempt::SignInAttempt(SignInAttempt&& other) noexcept { *this = std::move(other); }

SignInAttempt& SignInAttempt::operator=(SignInAttempt&& other) noexcept {
  if (this != &other) {
    // An attempt dropped without an outcome ends as unchecked: the account is free for the
    // client's next sign-in, and no failure is counted.
    if (limits_ != nullptr) limits_->finish_sign_in(client_, account_, false, false);
    limits_ = std::exchange(other.limits_, nullptr);
    client_ = std::move(other.client_);
    account_ = std::move(other.account_);
    wait_ = other.wait_;
  }
  return *this;
}

SignInAttempt::~SignInAttempt() {
  if (limits_ != nullptr) limits_->finish_sign_in(client_, account_, false, false);
}

void SignInAttempt::succeeded() { finish(true); }
void SignInAttempt::failed() { finish(false); }

void SignInAttempt::finish(bool success) {
  if (limits_ == nullptr) return;
  // Clearing limits_ first makes the outcome count once: a second call, or the destructor, then
  // finds nothing to finish.
  std::exchange(limits_, nullptr)->finish_sign_in(client_, account_, true, success);
}

ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept { *this = std::move(other); }

ConnectionSlot& ConnectionSlot::operator=(ConnectionSlot&& other) noexcept {
  if (this != &other) {
    release();
    limits_ = std::exchange(other.limits_, nullptr);
    client_ = std::move(other.client_);
  }
  return *this;
}

ConnectionSlot::~ConnectionSlot() { release(); }

void ConnectionSlot::release() {
  if (limits_ == nullptr) return;
  Limits* limits = std::exchange(limits_, nullptr);
  const std::lock_guard hold(limits->mutex_);
  // The entry goes with the client's last connection, so the table holds no clients without one.
  if (--limits->connections_[client_] == 0) limits->connections_.erase(client_);
  --limits->connections_all_;
}

std::uint64_t& Limits::current(Hourly& hourly, TimePoint now) {
  // The hour runs from the first counted use, not from the clock's full hour: a count begun at
  // 10:20 starts again at 11:20. While nothing is counted, the start moves along with now.
  if (hourly.used == 0 || now - hourly.start >= kHour) hourly = Hourly{now, 0};
  return hourly.used;
}

std::uint64_t& Limits::current(std::map<Client, Hourly>& counts, const Client& client,
                               TimePoint now) {
  return current(counts[client], now);
}

std::string Limits::hour_ends(const Hourly& hourly, TimePoint now) const {
  const auto left = std::chrono::ceil<std::chrono::minutes>(hourly.start + kHour - now);
  const auto minutes = std::max<long>(1, static_cast<long>(left.count()));
  return "try again in " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

std::chrono::milliseconds Limits::backoff(int in_a_row) const {
  if (in_a_row <= 0) return std::chrono::milliseconds(0);
  auto wait = config_.signin_wait;
  // With the defaults, failures in a row give 2, 4, 8, 16 and 32 s, and the sixth gives 64 s, cut
  // to 60. Stopping at the maximum also keeps a long run of failures from overflowing the
  // doubling.
  for (int i = 1; i < in_a_row && wait < config_.signin_wait_max; ++i) wait *= 2;
  return std::min(wait, config_.signin_wait_max);
}

Status Limits::begin_sign_in(const Client& client, std::string_view account,
                             SignInAttempt* attempt) {
  std::string name = folded(account);
  const std::lock_guard hold(mutex_);
  // Read under the lock: a time read before another attempt's end would lengthen the wait.
  const TimePoint now = clock_.now();
  forget_old(now);
  Hourly& mine = client_failures_[client];
  // Refuses only above the limit: with 50, the 51st failure within the hour shuts the client out.
  if (current(mine, now) > std::uint64_t(config_.login_failures))
    return Status::error("too many failed sign-ins from you this hour: " + hour_ends(mine, now));
  Failures& pair = pairs_[Pair{client, name}];
  if (pair.under_way) return Status::error("a sign-in of yours to this account is under way");
  auto ready = pair.last + backoff(pair.in_a_row);
  // The longer wait wins. Once the account is over its limit, a client due in 4 s waits
  // account_wait's 10 s, and one due in 32 s still waits 32.
  if (current(account_failures_[name], now) > std::uint64_t(config_.account_failures))
    ready = std::max(ready, now + config_.account_wait);
  pair.under_way = true;
  *attempt = SignInAttempt();
  attempt->limits_ = this;
  attempt->client_ = client;
  attempt->account_ = std::move(name);
  // Nothing sleeps here, where the lock is held; the wait is only handed over, and is 0 if the
  // time has already passed.
  attempt->wait_ = std::chrono::ceil<std::chrono::milliseconds>(std::max(ready - now, TimePoint::duration(0)));
  return Status::success();
}

void Limits::finish_sign_in(const Client& client, const std::string& account, bool checked,
                            bool success) {
  const std::lock_guard hold(mutex_);
  const TimePoint now = clock_.now();
  Failures& pair = pairs_[Pair{client, account}];
  pair.under_way = false;
  if (!checked) return;
  if (success) {
    // Success clears this client's run of failures on the account, but the hourly counts of the
    // account and of the client stand.
    pairs_.erase(Pair{client, account});
    return;
  }
  ++pair.in_a_row;
  pair.last = now;
  ++current(account_failures_[account], now);
  ++current(client_failures_[client], now);
}

Status Limits::take_registration(const Client& client) {
  const std::lock_guard hold(mutex_);
  const TimePoint now = clock_.now();
  forget_old(now);
  std::uint64_t& used = current(registrations_, client, now);
  if (used >= std::uint64_t(config_.registrations)) {
    return Status::error("too many registrations from you this hour: " +
                         hour_ends(registrations_[client], now));
  }
  ++used;
  return Status::success();
}

Status Limits::take_sent_bytes(const Client& client, std::uint64_t bytes) {
  const std::lock_guard hold(mutex_);
  const TimePoint now = clock_.now();
  forget_old(now);
  // Such a message would fit in no hour, so it gets an answer without a time to try again. It also
  // keeps the sum below within twice the limit.
  if (bytes > config_.sent_bytes)
    return Status::error("the message is larger than all the mail you may send in an hour");
  std::uint64_t& used = current(sent_bytes_, client, now);
  // With a limit of 1048576 and 1000000 used, 48576 more bytes still fit and 48577 do not. A
  // refusal leaves the count as it was.
  if (used + bytes > config_.sent_bytes) {
    return Status::error("you have sent as much mail as you may this hour: " +
                         hour_ends(sent_bytes_[client], now));
  }
  used += bytes;
  return Status::success();
}

Status Limits::connect(const Client& client, ConnectionSlot* slot) {
  const std::lock_guard hold(mutex_);
  if (connections_all_ >= config_.connections_all)
    return Status::error("the mail service has as many connections as it can take; try again later");
  int& mine = connections_[client];
  if (mine >= config_.connections) {
    // Only a limit of 0 or less gets here with no connection open; the entry the lookup has just
    // made is taken out again.
    if (mine == 0) connections_.erase(client);
    return Status::error("you have " + std::to_string(config_.connections) +
                         " connections to the mail service open already");
  }
  ++mine;
  ++connections_all_;
  slot->release();
  slot->limits_ = this;
  slot->client_ = client;
  return Status::success();
}

// Counts whose hour has passed, and failures not renewed within an hour, are dropped once a
// minute, so that guesses at many names or from many tags cannot grow the tables for ever.
void Limits::forget_old(TimePoint now) {
  if (now < next_sweep_) return;
  next_sweep_ = now + std::chrono::minutes(1);
  const auto sweep = [&](auto& table, auto expired) { std::erase_if(table, expired); };
  const auto stale = [&](const auto& entry) { return now - entry.second.start >= kHour; };
  sweep(account_failures_, stale);
  sweep(client_failures_, stale);
  sweep(registrations_, stale);
  sweep(sent_bytes_, stale);
  // A pair under way stays however old it is, since its entry is what stops a second sign-in from
  // starting beside the first.
  sweep(pairs_, [&](const auto& entry) {
    return !entry.second.under_way && now - entry.second.last >= kHour;
  });
}

}  // namespace service
