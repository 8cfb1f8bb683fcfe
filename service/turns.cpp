#include "service/turns.h"

#include <algorithm>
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

Status Turns::take(const Client& client, const files::LockSet& ranges,
                   std::chrono::milliseconds patience, Turn* turn) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::unique_lock hold(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  queues_[client].push_back({ticket, ranges});
  grant_next();
  while (!held_.contains(ticket)) {
    const bool ending = base::termination_requested();
    if (ending || std::chrono::steady_clock::now() >= deadline) {
      forget(client, ticket);
      grant_next();  // what this request kept from those behind it is free for them
      return Status::error(ending ? "the program is ending" : "the folder is busy");
    }
    changed_.wait_until(hold, std::min(deadline, std::chrono::steady_clock::now() + kLook));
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

void Turns::forget(const Client& client, std::uint64_t ticket) {
  auto& queue = queues_[client];
  std::erase_if(queue, [&](const Request& r) { return r.ticket == ticket; });
  if (queue.empty()) queues_.erase(client);
}

// Each client's first waiting request, best first: the client served least recently, then the
// oldest. Each goes when its ranges are free of the turns held and of the ranges of every
// request before it that could not go yet.
void Turns::grant_next() {
  const auto rank = [&](const Client& client) {
    const auto served = last_served_.find(client);
    return served == last_served_.end() ? 0 : served->second;
  };
  bool granted = false;
  for (bool again = true; again;) {
    again = false;
    std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, Client>> fronts;
    for (const auto& [client, queue] : queues_)
      fronts.push_back({{rank(client), queue.front().ticket}, client});
    std::sort(fronts.begin(), fronts.end());
    files::LockSet kept;
    for (const auto& [held_ticket, ranges] : held_) kept |= ranges;
    for (const auto& [order, client] : fronts) {
      auto& queue = queues_[client];
      const Request request = queue.front();
      if (request.ranges.overlaps(kept)) {
        kept |= request.ranges;
        continue;
      }
      kept |= request.ranges;
      held_.emplace(request.ticket, request.ranges);
      last_served_[client] = ++rounds_;
      queue.pop_front();
      if (queue.empty()) queues_.erase(client);
      granted = again = true;  // the client's next request may go too
      break;
    }
  }
  if (last_served_.size() > kRemembered) {
    std::erase_if(last_served_, [&](const auto& e) { return e.second + kRemembered < rounds_; });
  }
  if (granted) changed_.notify_all();
}

}  // namespace service
