#pragma once
// For the tests of zjmail serve: the real server started on a free port of 127.0.0.1 in a
// scratch folder, and a small client that speaks to it as a page does, reading the frames back
// into a picture.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "screen/framebuffer.h"
#include "screen/png_image.h"
#include "screen/web/frame_codec.h"

namespace serve_test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// Every wait of these tests is bounded by this, so that a fault fails instead of hanging.
inline constexpr auto kPatience = 10s;

// Runs one asynchronous operation to its end. The stream's expiry bounds it (an expiry bounds
// asynchronous operations only, which is why the client uses none of the blocking ones).
template <class Start>
beast::error_code run_one(net::io_context& io, Start&& start) {
  beast::error_code result;
  start([&result](beast::error_code ec, auto&&...) { result = ec; });
  io.restart();
  io.run();
  return result;
}

// `zjmail ARGS...` run in `folder` with ZJMAIL_ADMIN_PASSWORD set (unless `env` says otherwise):
// for serve, the address it prints; for a refusal, its status and standard error.
class Server {
 public:
  Server(const std::filesystem::path& folder, std::vector<std::string> args,
         std::map<std::string, std::string> env = {{"ZJMAIL_ADMIN_PASSWORD", "s3cret"}},
         const char* program = ZJMAIL_BINARY)
      : log_(folder / "serve.log") {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      std::filesystem::current_path(folder);
      const int err = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::unsetenv("ZJMAIL_ADMIN_PASSWORD");
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(program)};
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(program, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    read_address();
  }
  ~Server() {
    if (pid_ > 0 && !status_) stop();
    if (out_ >= 0) ::close(out_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool listening() const { return port_ > 0; }
  bool tls() const { return tls_; }
  unsigned short port() const { return static_cast<unsigned short>(port_); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string origin() const { return "http://" + host(); }
  pid_t pid() const { return pid_; }

  // SIGTERM, then its exit status (-1 when it had to be killed after kPatience).
  int stop() {
    ::kill(pid_, SIGTERM);
    return wait();
  }
  int wait() {
    if (status_) return *status_;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        return *(status_ = -1);
      }
      std::this_thread::sleep_for(10ms);
    }
    return *(status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  std::string error_output() const {
    std::ifstream in(log_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The environment variable `name` of process `pid`; empty when it has none.
  static std::string environment_of(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ");
    for (std::string entry; std::getline(in, entry, '\0');)
      if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    return "";
  }
  // The processes the server has started and not yet seen end.
  std::vector<pid_t> programs() const {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
      std::ifstream in(task.path() / "children");
      for (pid_t pid; in >> pid;) pids.push_back(pid);
    }
    return pids;
  }

 private:
  // Reads "zjmail serve: http://127.0.0.1:PORT/" or the end of its output.
  void read_address() {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c;
      if (::read(out_, &c, 1) != 1) break;
      line += c;
    }
    for (const std::string scheme : {"http", "https"}) {
      const std::string prefix = "zjmail serve: " + scheme + "://127.0.0.1:";
      if (line.rfind(prefix, 0) != 0) continue;
      port_ = std::stoi(line.substr(prefix.size()));
      tls_ = scheme == "https";
    }
  }

  std::filesystem::path log_;
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  bool tls_ = false;
  std::optional<int> status_;
};

// One HTTP request on a connection of its own; the answer, of status 0 when there was none.
inline http::response<http::string_body> http_answer(const Server& server,
                                                     http::request<http::string_body> request) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kPatience);
  const tcp::endpoint to(net::ip::make_address("127.0.0.1"), server.port());
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec = run_one(io, [&](auto done) { stream.async_connect(to, done); });
  if (!ec) ec = run_one(io, [&](auto done) { http::async_write(stream, request, done); });
  if (!ec) ec = run_one(io, [&](auto done) { http::async_read(stream, buffer, response, done); });
  if (ec) response.result(0);
  return response;
}

inline http::response<http::string_body> http_answer(
    const Server& server, const std::string& target,
    const std::map<std::string, std::string>& headers = {}) {
  http::request<http::string_body> request(http::verb::get, target, 11);
  request.set(http::field::host, server.host());
  for (const auto& [name, value] : headers) request.set(name, value);
  return http_answer(server, std::move(request));
}

inline int http_status(const Server& server, const std::string& target,
                       const std::map<std::string, std::string>& headers = {}) {
  return static_cast<int>(http_answer(server, target, headers).result_int());
}

// The statuses of `count` requests for the page, one after another on one connection.
inline std::vector<int> statuses_on_one_connection(const Server& server, int count) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(kPatience);
  const tcp::endpoint to(net::ip::make_address("127.0.0.1"), server.port());
  std::vector<int> statuses;
  if (run_one(io, [&](auto done) { stream.async_connect(to, done); })) return statuses;
  beast::flat_buffer buffer;
  for (int i = 0; i < count; ++i) {
    http::request<http::string_body> request(http::verb::get, "/", 11);
    request.set(http::field::host, server.host());
    http::response<http::string_body> response;
    if (run_one(io, [&](auto done) { http::async_write(stream, request, done); }) ||
        run_one(io, [&](auto done) { http::async_read(stream, buffer, response, done); }))
      break;
    statuses.push_back(static_cast<int>(response.result_int()));
  }
  return statuses;
}

// The same over TLS, taking any certificate: 0 when there was no answer.
inline int https_status(const Server& server, const std::string& target) {
  net::io_context io;
  net::ssl::context context(net::ssl::context::tls_client);
  context.set_verify_mode(net::ssl::verify_none);
  beast::ssl_stream<beast::tcp_stream> stream(io, context);
  auto& lowest = beast::get_lowest_layer(stream);
  lowest.expires_after(kPatience);
  const tcp::endpoint to(net::ip::make_address("127.0.0.1"), server.port());
  http::request<http::string_body> request(http::verb::get, target, 11);
  request.set(http::field::host, server.host());
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec = run_one(io, [&](auto done) { lowest.async_connect(to, done); });
  if (!ec)
    ec = run_one(io,
                 [&](auto done) { stream.async_handshake(net::ssl::stream_base::client, done); });
  if (!ec) ec = run_one(io, [&](auto done) { http::async_write(stream, request, done); });
  if (!ec) ec = run_one(io, [&](auto done) { http::async_read(stream, buffer, response, done); });
  return ec ? 0 : static_cast<int>(response.result_int());
}

// The status a WebSocket upgrade from a page of `origin` is answered with: 101 when taken.
inline int upgrade_status(const Server& server, const std::string& origin) {
  return http_status(server, "/session",
                     {{"Connection", "Upgrade"},
                      {"Upgrade", "websocket"},
                      {"Sec-WebSocket-Version", "13"},
                      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                      {"Origin", origin}});
}

// A page's WebSocket: the frames read into `picture`.
class Page {
 public:
  // Connects as a page of `origin`; open() tells whether the upgrade was taken.
  Page(const Server& server, const std::string& origin,
       const std::map<std::string, std::string>& headers = {})
      : ws_(io_) {
    auto& lowest = beast::get_lowest_layer(ws_);
    lowest.expires_after(kPatience);
    const tcp::endpoint to(net::ip::make_address("127.0.0.1"), server.port());
    if (run_one(io_, [&](auto done) { lowest.async_connect(to, done); })) return;
    ws_.set_option(websocket::stream_base::decorator([origin, headers](websocket::request_type& r) {
      r.set(http::field::origin, origin);
      for (const auto& [name, value] : headers) r.set(name, value);
    }));
    open_ = !run_one(io_, [&](auto done) { ws_.async_handshake(server.host(), "/session", done); });
    ws_.control_callback([this](websocket::frame_type kind, std::string_view) {
      if (kind == websocket::frame_type::ping && !first_ping_)
        first_ping_ = std::chrono::steady_clock::now();
    });
  }
  explicit Page(const Server& server) : Page(server, server.origin()) {}

  bool open() const { return open_; }
  const screen::Framebuffer& picture() const { return picture_; }
  int frames() const { return frames_; }
  // When the first ping came (answered as pings come, while reading).
  std::optional<std::chrono::steady_clock::time_point> first_ping() const { return first_ping_; }
  const std::string& ended() const { return ended_; }  // "exit N ..." once told
  websocket::close_reason close_reason() const { return ws_.reason(); }

  bool send(const std::string& keys) {
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    ws_.text(true);
    return !run_one(io_, [&](auto done) { ws_.async_write(net::buffer(keys), done); });
  }
  // Reads one message within `limit`: a frame is drawn, the end kept. False when the
  // connection has closed (or nothing came in time).
  bool read(std::chrono::steady_clock::duration limit = kPatience) {
    beast::get_lowest_layer(ws_).expires_after(limit);
    beast::flat_buffer buffer;
    if (run_one(io_, [&](auto done) { ws_.async_read(buffer, done); })) return false;
    const std::string message = beast::buffers_to_string(buffer.data());
    if (ws_.got_text()) {
      ended_ = message;
    } else {
      bytes_ += message.size();
      if (screen::web::apply_frame(message, picture_)) ++frames_;
    }
    return true;
  }
  // Reads frames until the picture is the pinned screen NAME (tests/golden/NAME.png); false
  // when the connection ends or kPatience passes first.
  bool shows(const std::string& name) {
    const auto golden = screen::read_png(ZJMAIL_SOURCE_DIR "/tests/golden/" + name + ".png");
    if (!golden) return false;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (picture_ != *golden) {
      const auto left = end - std::chrono::steady_clock::now();
      if (left <= 0s || !read(left) || !ended_.empty()) return picture_ == *golden;
    }
    return true;
  }
  // Reads until the end is told or the connection closes.
  void read_to_end() {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end && read()) {
    }
  }
  void close() {
    beast::get_lowest_layer(ws_).expires_after(kPatience);
    run_one(io_, [&](auto done) { ws_.async_close(websocket::close_code::normal, done); });
  }

 private:
  net::io_context io_;
  websocket::stream<beast::tcp_stream> ws_;
  bool open_ = false;
  screen::Framebuffer picture_;
  int frames_ = 0;
  std::optional<std::chrono::steady_clock::time_point> first_ping_;
  std::size_t bytes_ = 0;
  std::string ended_;
};

}  // namespace serve_test
