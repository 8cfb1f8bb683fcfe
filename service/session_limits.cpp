/*
 * Joins one connection's session to the limits shared by the whole service, passing on the client
 * the connection speaks for. A sign-in spans two calls, with attempt_ holding it between them; the
 * other questions are answered in one.
 */
#include "service/session_limits.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/interrupt.h"

namespace service {
namespace {

// Holds a service turn behind the folder's interface, for as long as the folder keeps the object.
class HeldTurn : public folder::Turn {
 public:
  explicit HeldTurn(service::Turn turn) : turn_(std::move(turn)) {}

 private:
  service::Turn turn_;
};

}  // namespace

SessionLimits::SignInPlan SessionLimits::before_sign_in(std::string_view account) {
  // Drops any attempt left over first; still under way, it could make Limits refuse the new one.
  attempt_ = SignInAttempt();
  Status begun = limits_.begin_sign_in(client_, account, &attempt_);
  return {std::move(begun), begun.ok() ? attempt_.wait() : std::chrono::milliseconds(0)};
}

void SessionLimits::after_sign_in(std::string_view, bool succeeded) {
  if (succeeded)
    attempt_.succeeded();
  else
    attempt_.failed();
  attempt_ = SignInAttempt();
}

// Permission is the count itself: the registration is taken here, and registered() has nothing to
// add.
Status SessionLimits::may_register() { return limits_.take_registration(client_); }

Status SessionLimits::may_deliver(std::uint64_t bytes) {
  return limits_.take_sent_bytes(client_, bytes);
}

// Counted in the blocks an unprivileged writer may use, so that root's reserve is not counted.
Status SessionLimits::may_write(std::uint64_t bytes) {
  struct statvfs disk {};
  if (::statvfs(".", &disk) != 0) return Status::success();  // the write itself will tell
  // Widened before multiplying, so that the product is worked out in 64 bits.
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  // The reserve must remain after the write: with a reserve of 100 and 10 to write, 110 must be
  // free.
  if (free_bytes >= config_.disk_reserve + bytes) return Status::success();
  return Status::error(
      "the disk of the shared folder is nearly full: nothing new is accepted "
      "until the administrator makes room");
}

Status SessionLimits::take_turn(const files::LockSet& ranges, folder::TurnKind kind,
                                std::unique_ptr<folder::Turn>* turn) {
  service::Turn taken;
  // An append can share its turn with other appends; any other kind shares with none.
  const auto sharing = kind == folder::TurnKind::kAppend ? Sharing::kWithAppends : Sharing::kNone;
  if (Status status = turns_.take(client_, ranges, sharing, config_.lock_patience, &taken);
      !status.ok())
    return status;
  *turn = std::make_unique<HeldTurn>(std::move(taken));
  return Status::success();
}

// In slices, so that a termination signal does not wait for a minute's pause to end.
void SessionLimits::pause(std::chrono::milliseconds wait) {
  // A wait of 250 ms sleeps 100, 100 and about 50. The fixed end keeps late wake-ups from adding
  // up. After a termination signal it returns early, so a return does not prove that the wait has
  // passed.
  constexpr std::chrono::milliseconds kSlice(100);
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!base::termination_requested()) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds(0)) return;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kSlice));
  }
}

}  // namespace service
