#include "screen/web/backend.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <deque>
#include <optional>
#include <string>

#include "screen/interrupt.h"
#include "screen/pace.h"
#include "screen/web/frame_codec.h"
#include "screen/web/key_codec.h"

namespace screen {
namespace {

using Clock = std::chrono::steady_clock;

// The largest key message taken at once; the server's own limit is far below it.
constexpr std::size_t kKeyMessageMax = 64 * 1024;

class WebBackend final : public Backend {
 public:
  WebBackend(int fd, double delay_scale) : fd_(fd), delay_scale_(delay_scale) {}
  // The program's last picture is the page's last, even with keys typed past its end.
  ~WebBackend() override {
    if (unsent_) show(*unsent_);
    ::close(fd_);
  }
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;

  void present(const Scene& scene) override;
  int read_key() override;
  void delay(int ms) override;

 private:
  // Waits up to timeout_ms (-1: as long as it takes) for a message from the page and takes
  // its keys. Throws ExitRequest when the page has gone or a signal has come.
  void wait_for_keys(int timeout_ms);
  bool message_waiting() const;
  void show(const Framebuffer& picture);
  void send_frame(const std::string& frame);

  int fd_;
  double delay_scale_;
  Pace pace_;
  std::optional<Framebuffer> shown_;   // what the page shows, once it shows anything
  std::optional<Framebuffer> unsent_;  // a picture passed over for keys typed ahead
  std::deque<std::uint8_t> keys_;      // typed and not yet read
  bool closed_ = false;
};

// Keys typed ahead will change the screen again at once: the page is sent only the screen the
// program waits on, which keeps a burst of keys from sending a frame each.
void WebBackend::present(const Scene& scene) {
  if (closed_) return;
  if (!keys_.empty() || message_waiting()) {
    unsent_ = scene.picture;
    return;
  }
  unsent_.reset();
  show(scene.picture);
}

void WebBackend::show(const Framebuffer& picture) {
  const std::string frame = web::encode_frame(shown_ ? &*shown_ : nullptr, picture);
  if (frame.empty()) return;
  send_frame(frame);
  shown_ = picture;
}

bool WebBackend::message_waiting() const {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// A page that does not read holds the program here; a signal or the page's going ends the wait,
// and the next wait for a key ends the program.
void WebBackend::send_frame(const std::string& frame) {
  for (;;) {
    if (::send(fd_, frame.data(), frame.size(), MSG_NOSIGNAL) >= 0) return;
    if (errno == EINTR && !interrupted()) continue;
    if (errno != EINTR) closed_ = true;
    return;
  }
}

int WebBackend::read_key() {
  pace_.restart();
  // Keys typed ahead do not outlast a signal: it ends the program at this wait, as elsewhere.
  if (interrupted()) throw ExitRequest{interrupt_status(), ""};
  while (keys_.empty()) wait_for_keys(-1);
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void WebBackend::delay(int ms) {
  const auto scaled = std::chrono::duration<double, std::milli>(ms * delay_scale_);
  const auto end = pace_.end_of(std::chrono::duration_cast<Clock::duration>(scaled));
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    wait_for_keys(static_cast<int>(std::max<long long>(left, 1)));
  }
}

void WebBackend::wait_for_keys(int timeout_ms) {
  if (interrupted()) throw ExitRequest{interrupt_status(), ""};
  if (closed_) throw ExitRequest{1, ""};
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  if (ready < 0 && errno == EINTR && interrupted()) throw ExitRequest{interrupt_status(), ""};
  if (ready <= 0) return;
  std::string message(kKeyMessageMax, '\0');
  const ssize_t got = ::recv(fd_, message.data(), message.size(), 0);
  if (got < 0 && errno == EINTR) return;
  if (got <= 0) {
    closed_ = true;
    throw ExitRequest{1, ""};
  }
  message.resize(static_cast<std::size_t>(got));
  for (const std::uint8_t key : web::decode_keys(message)) keys_.push_back(key);
}

}  // namespace

std::unique_ptr<Backend> make_web_backend(int fd, double delay_scale) {
  return std::make_unique<WebBackend>(fd, delay_scale);
}

}  // namespace screen
