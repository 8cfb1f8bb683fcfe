#pragma once
// Turns at the folder's lock. A request that changes files takes a turn first, and holds it
// while it takes the lock and does its work. When clients wait, the turn goes to the waiting
// client served least recently, so that clients flooding the service with large rewrites
// delay another client's single request by one turn at most: however many requests a client
// has waiting, it has one place in the round.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "base/status.h"
#include "service/limits.h"

namespace service {

class Turns;

// The turn, held for as long as the object lives.
class Turn {
 public:
  Turn() = default;
  Turn(Turn&& other) noexcept : turns_(std::exchange(other.turns_, nullptr)) {}
  Turn& operator=(Turn&& other) noexcept;
  ~Turn();

 private:
  friend class Turns;
  Turns* turns_ = nullptr;
};

class Turns {
 public:
  // Waits for the client's turn, at most `patience` ("the folder is busy") and never past a
  // termination signal.
  Status take(const Client& client, std::chrono::milliseconds patience, Turn* turn);
  // How many requests wait for a turn (for tests and reports).
  std::size_t waiting() const;

 private:
  friend class Turn;
  void release();
  void grant_next();  // with mutex_ held

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::uint64_t granted_ = 0;  // the ticket whose turn it is, 0 for none
  std::uint64_t next_ticket_ = 1;
  std::uint64_t rounds_ = 0;   // how many turns were given
  std::map<Client, std::deque<std::uint64_t>> queues_;
  std::map<Client, std::uint64_t> last_served_;
};

}  // namespace service
