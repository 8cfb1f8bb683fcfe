#pragma once
// Turns at the folder's lock. A request that changes files takes a turn for the ranges of the
// lock it needs (rules/lock_sets.h) first, and holds it while it takes the lock and does its
// work; turns for ranges apart run side by side. When clients wait for a range, it goes to the
// waiting client served least recently, so that clients flooding the service with large
// rewrites delay another client's single request by one turn at most: however many requests a
// client has waiting, it has one place in the round at each range. A waiting request keeps its
// ranges from every request behind it in the round, so one needing many ranges is not
// overtaken for ever. Appends share their turns: their records go in one write
// (files/gathered_append.h), and only work of another kind waits for them, and they for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>

#include "base/status.h"
#include "files/lock_set.h"
#include "service/limits.h"

namespace service {

class Turns;

// The turn, held for as long as the object lives.
class Turn {
 public:
  Turn() = default;
  Turn(Turn&& other) noexcept
      : turns_(std::exchange(other.turns_, nullptr)), ticket_(other.ticket_) {}
  Turn& operator=(Turn&& other) noexcept;
  ~Turn();

 private:
  friend class Turns;
  Turns* turns_ = nullptr;
  std::uint64_t ticket_ = 0;
};

// Whether a turn is held alone, or beside other appends' turns at the same ranges.
enum class Sharing { kNone, kWithAppends };

class Turns {
 public:
  // Waits for the client's turn at `ranges`, at most `patience` ("the folder is busy") and
  // never past a termination signal.
  Status take(const Client& client, const files::LockSet& ranges, Sharing sharing,
              std::chrono::milliseconds patience, Turn* turn);
  Status take(const Client& client, const files::LockSet& ranges,
              std::chrono::milliseconds patience, Turn* turn) {
    return take(client, ranges, Sharing::kNone, patience, turn);
  }
  // How many requests wait for a turn (for tests and reports).
  std::size_t waiting() const;

 private:
  friend class Turn;
  struct Request {
    std::uint64_t ticket;
    files::LockSet ranges;
    Sharing sharing;
    std::condition_variable* granted;  // the waiter's own: a grant wakes that waiter alone
  };
  struct Held {
    files::LockSet ranges;
    Sharing sharing;
  };
  // Ranges held or kept by requests ahead, by whether they are shared with appends.
  struct Kept {
    files::LockSet alone, appends;
    bool frees(const files::LockSet& ranges, Sharing sharing) const;
    void add(const files::LockSet& ranges, Sharing sharing);
  };

  void release(std::uint64_t ticket);
  void grant_next();                                        // with mutex_ held
  void forget(const Client& client, std::uint64_t ticket);  // with mutex_ held

  mutable std::mutex mutex_;
  std::map<std::uint64_t, Held> held_;  // by ticket: granted, taken or not yet
  std::uint64_t next_ticket_ = 1;
  std::uint64_t rounds_ = 0;  // how many turns were given
  std::map<Client, std::deque<Request>> queues_;
  std::map<Client, std::uint64_t> last_served_;
};

}  // namespace service
