#include "service/turns.h"

#include <algorithm>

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
    if (turns_ != nullptr) turns_->release();
    turns_ = std::exchange(other.turns_, nullptr);
  }
  return *this;
}

Turn::~Turn() {
  if (turns_ != nullptr) turns_->release();
}

Status Turns::take(const Client& client, std::chrono::milliseconds patience, Turn* turn) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::unique_lock hold(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  queues_[client].push_back(ticket);
  if (!held_) grant_next();
  while (granted_ != ticket) {
    const bool ending = base::termination_requested();
    if (ending || std::chrono::steady_clock::now() >= deadline) {
      auto& queue = queues_[client];
      queue.erase(std::find(queue.begin(), queue.end(), ticket));
      if (queue.empty()) queues_.erase(client);
      return Status::error(ending ? "the program is ending" : "the folder is busy");
    }
    changed_.wait_until(hold, std::min(deadline, std::chrono::steady_clock::now() + kLook));
  }
  granted_ = 0;
  *turn = Turn();
  turn->turns_ = this;
  return Status::success();
}

std::size_t Turns::waiting() const {
  const std::lock_guard hold(mutex_);
  std::size_t count = 0;
  for (const auto& [client, queue] : queues_) count += queue.size();
  return count;
}

void Turns::release() {
  const std::lock_guard hold(mutex_);
  held_ = false;
  grant_next();
}

void Turns::grant_next() {
  const auto rank = [&](const auto& entry) {
    const auto served = last_served_.find(entry.first);
    return served == last_served_.end() ? 0 : served->second;
  };
  const auto next = std::min_element(queues_.begin(), queues_.end(), [&](const auto& a, const auto& b) {
    return std::pair(rank(a), a.second.front()) < std::pair(rank(b), b.second.front());
  });
  if (next == queues_.end()) return;
  held_ = true;
  granted_ = next->second.front();
  last_served_[next->first] = ++rounds_;
  next->second.pop_front();
  if (next->second.empty()) queues_.erase(next);
  if (last_served_.size() > kRemembered) {
    std::erase_if(last_served_, [&](const auto& e) { return e.second + kRemembered < rounds_; });
  }
  changed_.notify_all();
}

}  // namespace service
