#include "service/accept_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "base/interrupt.h"

namespace service {
namespace {

using base::Status;

// How often the loop looks at the termination flag while no one connects.
constexpr int kLookMs = 200;

void on_signal(int sig) { base::set_termination_signal(sig); }

// The threads under way, so that the service ends only once each has.
class Running {
 public:
  bool try_add(int limit) {
    std::lock_guard lock(mutex_);
    if (count_ >= limit) return false;
    ++count_;
    return true;
  }
  void done() {
    std::lock_guard lock(mutex_);
    --count_;
    ended_.notify_all();
  }
  void wait_for_none() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  int count_ = 0;
};

}  // namespace

void end_on_termination_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

Status serve_connections(int listener, const Config& config, std::atomic<bool>* stop,
                         const std::function<void(int fd, const Peer& peer)>& serve) {
  Running running;
  Status outcome = Status::success();
  while (!base::termination_requested() && !stop->load()) {
    pollfd waiting{listener, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, kLookMs);
    if (ready < 0 && errno != EINTR) {
      outcome = Status::error(std::string("cannot wait for clients: ") + std::strerror(errno));
      break;
    }
    if (ready <= 0) continue;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;  // the client went first, or descriptors ran out for a moment
    Peer peer;
    // A few more threads than connections in all, so that a refusal can still be said.
    if (!peer_of(fd, &peer).ok() || !running.try_add(config.connections_all + 16)) {
      ::close(fd);
      continue;
    }
    std::thread([fd, peer, &serve, &running] {
      serve(fd, peer);
      ::close(fd);
      running.done();
    }).detach();
  }
  stop->store(true);
  running.wait_for_none();
  return outcome;
}

}  // namespace service
