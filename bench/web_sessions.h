#pragma once
// Many sessions of `zjmail serve` held by one client of the bench's own, as that many pages
// would hold them, without a browser: each speaks the page's WebSocket, types keys and times
// the first message that answers each key. The sessions come from loopback addresses of their
// own (127.0.1.x), a few each, so that the server's limits per address count them as the
// separate visitors they stand for.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class SessionSwarm {
 public:
  SessionSwarm(int port, int count);
  ~SessionSwarm();
  SessionSwarm(const SessionSwarm&) = delete;
  SessionSwarm& operator=(const SessionSwarm&) = delete;

  // Waits until every session has had its first frame, for at most `limit`; how many have.
  int wait_for_first_frames(std::chrono::milliseconds limit);
  // Sends `key` on session `i`; the time to the next message it gets is kept as an answer.
  void press(int i, unsigned char key);
  // From now on every session types the keys of `keys` in turn, one each `period`.
  void keep_typing(const std::string& keys, std::chrono::milliseconds period);
  // The answers timed since the last call, in milliseconds, and how many keys are still
  // waiting for theirs.
  std::vector<double> take_answers(int* unanswered = nullptr);
  // Waits until no session has had a message for `quiet`, for at most `limit`; whether so.
  bool wait_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // Sessions whose connection is still open.
  int open_sessions() const;
  int size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The page's message for one key: what its script sends when a key is typed.
std::string key_message(unsigned char key);

}  // namespace bench
