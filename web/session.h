#pragma once
// One page's session: its WebSocket and its program. Frames go from the program to the page
// one at a time, so a page that reads slowly holds back its own program only; keys go the other
// way through a bounded queue, so a page that floods them is cut off and holds back no one.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "web/hub.h"
#include "web/program.h"

namespace web {

namespace beast = boost::beast;

// The largest frame a program sends: the whole picture, packed, even if it would not deflate.
inline constexpr std::size_t kFrameMax = 256 * 1024;
// With no traffic for half of this the server pings the page; with none for all of it the
// connection is dropped.
inline constexpr auto kPingIdle = std::chrono::seconds(50);
inline constexpr auto kHandshakeTime = std::chrono::seconds(10);

template <class Stream>
class Session : public Running, public std::enable_shared_from_this<Session<Stream>> {
 public:
  Session(Hub& hub, Stream&& stream, std::string client)
      : hub_(hub),
        ws_(std::move(stream)),
        program_(hub.io),
        idle_(hub.io),
        client_(std::move(client)) {
    ++hub_.sessions;
  }
  ~Session() override { --hub_.sessions; }

  void start(beast::http::request<beast::http::string_body> request) {
    beast::get_lowest_layer(ws_).expires_never();  // the WebSocket keeps its own times
    beast::websocket::stream_base::timeout times{};
    times.handshake_timeout = kHandshakeTime;
    times.idle_timeout = kPingIdle;
    times.keep_alive_pings = true;
    ws_.set_option(times);
    ws_.read_message_max(hub_.options.key_message_max);
    ws_.async_accept(request, [self = this->shared_from_this()](beast::error_code ec) {
      if (!ec) self->run_program();
    });
  }

  void program_ended(int status) override {
    status_ = status;
    finish();
  }

 private:
  void run_program() {
    const StartedProgram started = start_program(hub_.options.program, hub_.options.program_args,
                                                 client_, hub_.options.keys_waiting_max);
    if (started.pid < 0) {
      std::fprintf(stderr, "zjmail serve: %s\n", started.error.c_str());
      end_text_ = "exit 2 the server could not start the program";
      send_end();
      return;
    }
    pid_ = started.pid;
    program_.assign(started.fd);
    hub_.programs[pid_] = this->shared_from_this();
    read_frame();
    read_keys();
    wait_idle();
  }

  // A frame is taken into one buffer that all sessions share, then kept at its own size only
  // while it is being sent: a session that waits holds no frame's worth of memory.
  void read_frame() {
    program_.async_wait(
        boost::asio::posix::descriptor_base::wait_read,
        [self = this->shared_from_this()](beast::error_code ec) { self->on_frame(ec); });
  }

  void on_frame(beast::error_code ec) {
    static std::vector<char> taken(kFrameMax);
    const ssize_t size =
        ec ? -1 : ::recv(program_.native_handle(), taken.data(), taken.size(), MSG_DONTWAIT);
    if (size < 0 && !ec && (errno == EAGAIN || errno == EINTR)) return read_frame();
    if (size <= 0) {
      program_eof_ = true;
      finish();
      return;
    }
    frame_.assign(taken.data(), taken.data() + size);
    ws_.binary(true);
    ws_.async_write(boost::asio::buffer(frame_),
                    [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                      self->frame_.clear();
                      self->frame_.shrink_to_fit();
                      if (error) return self->page_gone();
                      self->read_frame();
                    });
  }

  void read_keys() {
    ws_.async_read(keys_in_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      self->on_keys(ec);
    });
  }

  void on_keys(beast::error_code ec) {
    if (ec) return page_gone();  // a message too large is refused by the stream itself (1009)
    std::string keys = beast::buffers_to_string(keys_in_.data());
    keys_in_.consume(keys_in_.size());
    if (waiting_bytes_ + keys.size() > hub_.options.keys_waiting_max)
      return cut_off("too many keys waiting");
    waiting_bytes_ += keys.size();
    keys_waiting_.push_back(std::move(keys));
    send_keys();
    wait_idle();
    read_keys();
  }

  // Writes what the program's socket takes now, and waits for room for the rest.
  void send_keys() {
    while (!keys_waiting_.empty() && program_.is_open()) {
      const std::string& keys = keys_waiting_.front();
      if (::send(program_.native_handle(), keys.data(), keys.size(), MSG_DONTWAIT | MSG_NOSIGNAL) <
          0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;  // the program has gone
        if (!waiting_for_room_) {
          waiting_for_room_ = true;
          program_.async_wait(boost::asio::posix::descriptor_base::wait_write,
                              [self = this->shared_from_this()](beast::error_code error) {
                                self->waiting_for_room_ = false;
                                if (!error) self->send_keys();
                              });
        }
        return;
      }
      waiting_bytes_ -= keys.size();
      keys_waiting_.pop_front();
    }
  }

  void wait_idle() {
    const std::chrono::duration<double, std::ratio<60>> minutes(hub_.options.idle_minutes);
    idle_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(minutes));
    idle_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->end_reason_ = " idle";
      if (self->pid_ > 0) ::kill(self->pid_, SIGTERM);
    });
  }

  // The page has gone: the program ends as it does when its window is closed.
  void page_gone() {
    if (page_gone_) return;
    page_gone_ = true;
    idle_.cancel();
    close_program();
  }

  void cut_off(const std::string& reason) {
    std::fprintf(stderr, "zjmail serve: %s cut off: %s\n", client_.c_str(), reason.c_str());
    ws_.async_close({beast::websocket::close_code::policy_error, reason},
                    [self = this->shared_from_this()](beast::error_code) {});
    // The keys it had already taken would keep it drawing for nobody: it ends now, as on any
    // termination signal, with its files whole. Once reaped its pid may be another's.
    if (pid_ > 0 && !status_) ::kill(pid_, SIGTERM);
    page_gone();
  }

  void close_program() {
    beast::error_code ignored;
    program_.close(ignored);
    keys_waiting_.clear();
  }

  // Once the program has ended and its last frame is on its way, the page is told its status.
  void finish() {
    if (!program_eof_ || !status_ || finished_) return;
    finished_ = true;
    idle_.cancel();
    close_program();
    if (page_gone_) return;
    end_text_ = "exit " + std::to_string(*status_) + end_reason_;
    send_end();
  }

  void send_end() {
    ws_.text(true);
    ws_.async_write(boost::asio::buffer(end_text_), [self = this->shared_from_this()](
                                                        beast::error_code ec, std::size_t) {
      if (ec) return;
      self->ws_.async_close(beast::websocket::close_code::normal, [self](beast::error_code) {});
    });
  }

  Hub& hub_;
  beast::websocket::stream<Stream> ws_;
  boost::asio::posix::stream_descriptor program_;
  boost::asio::steady_timer idle_;
  std::string client_;
  pid_t pid_ = -1;
  std::vector<char> frame_;
  beast::flat_buffer keys_in_;
  std::deque<std::string> keys_waiting_;
  std::size_t waiting_bytes_ = 0;
  bool waiting_for_room_ = false;
  bool program_eof_ = false, page_gone_ = false, finished_ = false;
  std::optional<int> status_;
  std::string end_reason_;  // " idle" when the idle limit ended it
  std::string end_text_;
};

}  // namespace web
