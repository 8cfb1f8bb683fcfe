/*
 * Holds many WebSocket sessions on one client thread and times how long each waits for an answer
 * to a key. The swarm's methods run on the caller's thread and post the work on sessions to one
 * io_context, whose single runner thread runs their handlers; so a session's outbox, timer and key
 * time need no lock. The flags and the message count that the caller polls are atomics, and the
 * measured times cross over under a mutex.
 */
#include "bench/web_sessions.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "screen/cp437.h"
#include "screen/utf8.h"

namespace bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Sessions that share one loopback address: a few, as a household behind one address would.
constexpr int kSessionsPerAddress = 2;

struct Answers {
  std::mutex lock;
  std::vector<double> ms;
  std::atomic<long> messages = 0;  // every message of every session
};

// Each pending operation's handler holds a shared_ptr to the session, so the socket, buffer and
// timer outlive it; a session must therefore be owned by a shared_ptr before start().
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(asio::io_context& io, Answers& answers, int port, int index)
      : ws_(io), timer_(io), answers_(answers), port_(port), index_(index) {}

  void start() {
    beast::get_lowest_layer(ws_).socket().open(tcp::v4());
    const int n = index_ / kSessionsPerAddress;
    const auto from = asio::ip::make_address_v4("127.0.1." + std::to_string(1 + n % 250));
    beast::error_code ec;
    // Port 0 lets the system choose one. If the bind fails nothing is thrown, and the connect goes
    // ahead.
    beast::get_lowest_layer(ws_).socket().bind({from, 0}, ec);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
    ws_.set_option(websocket::stream_base::decorator(
        [origin](websocket::request_type& req) { req.set(beast::http::field::origin, origin); }));
    beast::get_lowest_layer(ws_).async_connect(
        tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port_)),
        [self = shared_from_this()](beast::error_code e) { self->connected(e); });
  }

  void press(unsigned char key) {
    if (!open_) return;
    // Keys pressed at 0 and 30 ms with a message at 50 ms give one answer, of 50 ms.
    if (!sent_at_) sent_at_ = Clock::now();  // a key typed before the last was answered waits
    outbox_.push_back(key_message(key));
    // The entry being written stays at the front until its handler pops it, so a size of 1 means
    // no write is running; the stream allows one at a time.
    if (outbox_.size() == 1) write_next();
  }

  void keep_typing(std::string keys, std::chrono::milliseconds period) {
    typing_ = std::move(keys);
    // With a period of 970 ms, session 10 first types after 100 ms. Setting the expiry cancels a
    // wait still pending, so a second call replaces the typing of the first.
    period_ = period;
    // Spread over the period, so that the keys of all sessions do not come in one burst.
    timer_.expires_after(period_ * (index_ % 97) / 97);
    timer_.async_wait([self = shared_from_this()](beast::error_code e) { self->type_next(e); });
  }

  bool framed() const { return framed_; }
  bool open() const { return open_; }
  bool waiting() const { return sent_at_.has_value(); }

 private:
  void connected(beast::error_code ec) {
    if (ec) return;
    ws_.async_handshake("127.0.0.1:" + std::to_string(port_), "/session",
                        [self = shared_from_this()](beast::error_code e) {
                          if (e) return;
                          self->open_ = true;
                          self->ws_.text(true);
                          self->read_next();
                        });
  }

  void read_next() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code e, std::size_t) {
      if (e) {
        self->open_ = false;
        self->timer_.cancel();
        return;
      }
      // The content is not looked at; left unconsumed, it would make the buffer grow with each
      // message.
      self->buffer_.consume(self->buffer_.size());
      self->framed_ = true;
      ++self->answers_.messages;
      if (self->sent_at_) {
        const std::chrono::duration<double, std::milli> took = Clock::now() - *self->sent_at_;
        self->sent_at_.reset();
        std::lock_guard hold(self->answers_.lock);
        self->answers_.ms.push_back(took.count());
      }
      self->read_next();
    });
  }

  void write_next() {
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code e, std::size_t) {
                      // Popped here and not sooner, as the write reads the string in place; a
                      // push_back meanwhile leaves a deque's elements where they are.
                      self->outbox_.pop_front();
                      if (e) {
                        self->open_ = false;
                        return;
                      }
                      if (!self->outbox_.empty()) self->write_next();
                    });
  }

  void type_next(beast::error_code ec) {
    // Empty `typing_` must stop here, or the modulo below would divide by zero. A session not open
    // when its timer fires types nothing more until keep_typing() is called again.
    if (ec || !open_ || typing_.empty()) return;
    press(static_cast<unsigned char>(typing_[typed_++ % typing_.size()]));
    timer_.expires_after(period_);
    timer_.async_wait([self = shared_from_this()](beast::error_code e) { self->type_next(e); });
  }

  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  Answers& answers_;
  int port_, index_;
  std::atomic<bool> open_ = false, framed_ = false;
  std::optional<Clock::time_point> sent_at_;
  std::deque<std::string> outbox_;
  std::string typing_;
  std::size_t typed_ = 0;
  std::chrono::milliseconds period_{0};
};

}  // namespace

// A key is one character of UTF-8 text; one below U+0020 is its key code as it is.
std::string key_message(unsigned char key) {
  // 0x0D is sent as that one byte; 0x82, e acute in code page 437, becomes U+00E9 and so the bytes
  // C3 A9.
  std::string text;
  screen::append_utf8(text, key < 0x20 ? key : screen::cp437_to_unicode(key));
  return text;
}

struct SessionSwarm::Impl {
  asio::io_context io;
  // Keeps run() from returning while no session has an operation pending.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  Answers answers;
  std::vector<std::shared_ptr<Session>> sessions;
  std::thread runner;

  // Runs `f` on the client's thread and waits for it.
  template <class F>
  void on_client_thread(F f) {
    // The caller blocks until `f` is done, which lets the posted function capture by reference.
    // Called on the client's own thread, this would wait for itself forever.
    std::promise<void> done;
    asio::post(io, [&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }
};

SessionSwarm::SessionSwarm(int port, int count) : impl_(std::make_unique<Impl>()) {
  for (int i = 0; i < count; ++i)
    impl_->sessions.push_back(std::make_shared<Session>(impl_->io, impl_->answers, port, i));
  // Started once the vector is full: from here on it is read from both threads without a lock, so
  // it must not change.
  impl_->runner = std::thread([this] { impl_->io.run(); });
  // Connected a few at a time, as visitors come, not all in one instant.
  for (int i = 0; i < count; ++i) {
    asio::post(impl_->io, [s = impl_->sessions[static_cast<std::size_t>(i)]] { s->start(); });
    if (i % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SessionSwarm::~SessionSwarm() {
  // Handlers still queued are not run after this; the join must come before the members they use
  // are destroyed.
  impl_->io.stop();
  impl_->runner.join();
}

int SessionSwarm::wait_for_first_frames(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int framed = 0;
    for (const auto& s : impl_->sessions) framed += s->framed();
    if (framed == size() || Clock::now() >= deadline) return framed;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void SessionSwarm::press(int i, unsigned char key) {
  asio::post(impl_->io, [s = impl_->sessions[static_cast<std::size_t>(i)], key] { s->press(key); });
}

void SessionSwarm::keep_typing(const std::string& keys, std::chrono::milliseconds period) {
  for (const auto& s : impl_->sessions)
    asio::post(impl_->io, [s, keys, period] { s->keep_typing(keys, period); });
}

std::vector<double> SessionSwarm::take_answers(int* unanswered) {
  if (unanswered) {
    // Counts sessions, not keys: three unanswered keys on one session add 1. `sent_at_` is a plain
    // optional, so it is read on the client's thread.
    int waiting = 0;
    impl_->on_client_thread([&] {
      for (const auto& s : impl_->sessions) waiting += s->waiting();
    });
    *unanswered = waiting;
  }
  std::lock_guard hold(impl_->answers.lock);
  return std::exchange(impl_->answers.ms, {});
}

bool SessionSwarm::wait_until_quiet(std::chrono::milliseconds quiet,
                                    std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // The limit is looked at before each sleep: with 200 ms of `quiet` and a limit of 500 ms, a
  // steady stream of messages gives false after about 600 ms.
  for (long seen = impl_->answers.messages; Clock::now() < deadline;) {
    std::this_thread::sleep_for(quiet);
    const long now = impl_->answers.messages;
    if (now == seen) return true;
    seen = now;
  }
  return false;
}

int SessionSwarm::open_sessions() const {
  int open = 0;
  for (const auto& s : impl_->sessions) open += s->open();
  return open;
}

int SessionSwarm::size() const { return static_cast<int>(impl_->sessions.size()); }

}  // namespace bench
