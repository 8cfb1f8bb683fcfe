#include "service/turns.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "base/interrupt.h"

namespace service {
namespace {

// Clients served longer ago than this many turns are forgotten: they rank as never served.
constexpr std::uint64_t kRemembered = 4096;
// How often a waiter looks at the termination flag, which no signal handler can notify.
constexpr std::chrono::milliseconds kLook(50);

}  // namespace

Turn& Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    if (turns_ != nullptr) turns_->release(ticket_);
    turns_ = std::exchange(other.turns_, nullptr);
    ticket_ = other.ticket_;
  }
  return *this;
}

Turn::~Turn() {
  if (turns_ != nullptr) turns_->release(ticket_);
}

Status Turns::take(const Client& client, const files::LockSet& ranges, Sharing sharing,
                   std::chrono::milliseconds patience, Turn* turn) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::unique_lock hold(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  std::condition_variable granted;
  queues_[client].push_back({ticket, ranges, sharing, &granted});
  grant_next();
  while (!held_.contains(ticket)) {
    const bool ending = base::termination_requested();
    if (ending || std::chrono::steady_clock::now() >= deadline) {
      forget(client, ticket);
      grant_next();  // what this request kept from those behind it is free for them
      return Status::error(ending ? "the program is ending" : "the folder is busy");
    }
    granted.wait_until(hold, std::min(deadline, std::chrono::steady_clock::now() + kLook));
  }
  *turn = Turn();
  turn->turns_ = this;
  turn->ticket_ = ticket;
  return Status::success();
}

std::size_t Turns::waiting() const {
  const std::lock_guard hold(mutex_);
  std::size_t count = 0;
  for (const auto& [client, queue] : queues_) count += queue.size();
  return count;
}

void Turns::release(std::uint64_t ticket) {
  const std::lock_guard hold(mutex_);
  held_.erase(ticket);
  grant_next();
}

bool Turns::Kept::frees(const files::LockSet& ranges, Sharing sharing) const {
  if (ranges.overlaps(alone)) return false;
  return sharing == Sharing::kWithAppends || !ranges.overlaps(appends);
}

void Turns::Kept::add(const files::LockSet& ranges, Sharing sharing) {
  (sharing == Sharing::kWithAppends ? appends : alone) |= ranges;
}

void Turns::forget(const Client& client, std::uint64_t ticket) {
  auto& queue = queues_[client];
  std::erase_if(queue, [&](const Request& r) { return r.ticket == ticket; });
  if (queue.empty()) queues_.erase(client);
}

// The waiting requests, best first: the client served least recently, then the oldest. Each
// goes when its ranges are free of the turns held and of the ranges of every request before it
// that could not go yet; a client's later request for other ranges may go before its earlier
// one, as a request of another client would.
void Turns::grant_next() {
  const auto rank = [&](const Client& client) {
    const auto served = last_served_.find(client);
    return served == last_served_.end() ? 0 : served->second;
  };
  for (bool again = true; again;) {
    again = false;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, const Client*, std::size_t>> waiting;
    for (const auto& [client, queue] : queues_)
      for (std::size_t i = 0; i < queue.size(); ++i)
        waiting.emplace_back(rank(client), queue[i].ticket, &client, i);
    std::sort(waiting.begin(), waiting.end());
    Kept kept;
    for (const auto& [held_ticket, held] : held_) kept.add(held.ranges, held.sharing);
    for (const auto& [served, ticket, client, at] : waiting) {
      auto& queue = queues_[*client];
      const files::LockSet ranges = queue[at].ranges;
      const Sharing sharing = queue[at].sharing;
      const bool free = kept.frees(ranges, sharing);
      kept.add(ranges, sharing);
      if (!free) continue;
      held_.emplace(ticket, Held{ranges, sharing});
      queue[at].granted->notify_one();
      last_served_[*client] = ++rounds_;
      queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(at));
      if (queue.empty()) queues_.erase(*client);
      again = true;  // the order has changed: the client now ranks last
      break;
    }
  }
  if (last_served_.size() > kRemembered) {
    std::erase_if(last_served_, [&](const auto& e) { return e.second + kRemembered < rounds_; });
  }
}

}  // namespace service
